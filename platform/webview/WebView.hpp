#pragma once
// The web-view class in its desktop form: no web view is ever shown here, so isSupported() is
// false and the statics that would open or drive one do nothing.
#include "runtime/core/Object.hpp"
#include "runtime/core/String.hpp"

namespace webview {

class WebView : public rt::Object {
    RT_CLASS(WebView)
public:
    static bool isSupported() { return false; }
    static void open(const rt::String&, bool) {}
    static void close() {}
};

}  // namespace webview
