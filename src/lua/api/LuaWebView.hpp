#pragma once
// Lib.WebView: the web-view class, for its statics.
#include "runtime/core/Containers.hpp"

namespace kestrin::lua {

class LuaWebView {
public:
    static rt::Ref<rt::Anon> getDeclaration();
};

}  // namespace kestrin::lua
