/*
 * Builds the shared WebView table, which holds only the web-view class object under the key "_",
 * giving scripts its statics.
 */
#include "lua/api/LuaWebView.hpp"

#include "lua/api/ApiRegistration.hpp"
#include "lua/api/Declaration.hpp"
#include "webview/WebView.hpp"

namespace kestrin::lua {

rt::Ref<rt::Anon> LuaWebView::getDeclaration() {
    auto table = api::record();
    table->set("_", api::classObject(webview::WebView::staticClass()));
    return table;
}

KESTRIN_SHARED_API_TABLE("WebView", [] { return rt::Dynamic(LuaWebView::getDeclaration()); });

}  // namespace kestrin::lua
