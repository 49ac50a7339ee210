#pragma once
// Lib.OAuth: consumers, tokens and clients of the OAuth client, and authorisation addresses.
#include "runtime/core/Containers.hpp"

namespace kestrin::lua {

class LuaOAuth {
public:
    static rt::Ref<rt::Anon> getDeclaration();
};

}  // namespace kestrin::lua
