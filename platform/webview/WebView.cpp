/*
 * Registers the desktop WebView's three statics with the runtime under the name webview.WebView.
 */
#include "webview/WebView.hpp"

#include "runtime/core/ClassBuilder.hpp"

RT_REGISTER(webview::WebView, "webview.WebView", [](rt::ClassBuilder<webview::WebView>& b) {
    b.staticMethod<&webview::WebView::isSupported>("isSupported")
        .staticMethod<&webview::WebView::open>("open(url, withControls)")
        .staticMethod<&webview::WebView::close>("close");
});
