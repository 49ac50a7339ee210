/*
 * Builds a session's Web table. When the session's webClient is a WebServerClient, the table holds
 * a Request record read from the client's HTTP request and a Response record of functions that
 * write to the client. Otherwise it is one record whose Request and Response are nil. Response
 * functions hold the session weakly and look up its client again at each call. They do nothing
 * once the session or its client is gone.
 */
#include "lua/api/LuaWeb.hpp"

#include "lua/LuaSession.hpp"
#include "lua/api/ApiRegistration.hpp"
#include "lua/api/Declaration.hpp"
#include "net/HTTPRequest.hpp"
#include "net/WebServerClient.hpp"
#include "runtime/core/Class.hpp"

namespace kestrin::lua {

using api::Params;

namespace {

// Copies each entry of a string map into a new record; a null map gives an empty record, not nil.
rt::Ref<rt::Anon> recordOf(const rt::Ref<rt::StringMap>& map) {
    auto out = api::record();
    if (map)
        for (const auto& [key, value] : map->raw()) out->set(key, value);
    return out;
}

// Maps the method enum by index: 0 gives GET, 1 gives POST, and 2 gives the text of its first
// argument, or nil when it has none. A value that is not an enum, or any other index, gives nil.
rt::Dynamic requestType(const rt::Dynamic& method) {
    auto* value = method.as<rt::EnumValue>();
    if (!value) return rt::Dynamic();
    switch (value->index()) {
        case 0:
            return rt::String("GET");
        case 1:
            return rt::String("POST");
        case 2:
            return value->args().empty() ? rt::Dynamic() : rt::Dynamic(rt::fromDynamic<rt::String>(value->args()[0]));
        default:
            return rt::Dynamic();
    }
}

// A client without a request yields an empty record, so Request is never nil in a page session.
rt::Ref<rt::Anon> request(const net::BaseWebServerClient& client) {
    rt::Ref<net::HTTPRequest> r = client.getRequest();
    auto out = api::record();
    if (!r) return out;
    out->set("requestType", requestType(r->method));
    out->set("url", r->ourl);
    out->set("path", r->url);
    out->set("form", recordOf(r->posts));
    out->set("headers", recordOf(r->headers));
    out->set("queryString", recordOf(r->params));
    return out;
}

// A Response function: the session's client is found anew at each call.
template <class Act>
rt::Ref<rt::Function> responseFunction(const rt::WeakRef<LuaSession>& owner, int arity, const char* signature,
                                       Act act) {
    return api::function(arity, signature, [owner, act](const Params& p) {
        rt::Ref<LuaSession> s = owner.lock();
        // The client is read as BaseWebServerClient, so any client of that base is served; the
        // call's result is always nil.
        if (auto* client = s ? s->webClient.as<net::BaseWebServerClient>() : nullptr) act(*client, p);
        return rt::Dynamic();
    });
}

}  // namespace

rt::Ref<rt::Anon> LuaWeb::getDeclaration(LuaSession& session) {
    auto* client = session.webClient.as<net::WebServerClient>();
    if (!client) {
        // Nothing of the session in it: one record, never written, for every such session.
        static const rt::Ref<rt::Anon> unanswered = rt::Anon::withShape(
            rt::make<rt::AnonShape>(std::vector<rt::String>{rt::String("Request"), rt::String("Response")}),
            [](size_t) { return rt::Dynamic(); });
        return unanswered;
    }
    auto t = api::record();
    // Weak, so the functions stored in the table don't keep the session alive.
    rt::WeakRef<LuaSession> owner(&session);
    auto response = api::record();
    response->set("redirect",
                  responseFunction(owner, 1, "(url: String)",
                                   [](net::BaseWebServerClient& c, const Params& p) { c.setRedirect(p.text(0)); }));
    response->set("writeString",
                  responseFunction(owner, 1, "(text: String)",
                                   [](net::BaseWebServerClient& c, const Params& p) { c.writeString(p.text(0)); }));
    response->set("addHeader", responseFunction(owner, 2, "(name: String, value: String)",
                                                [](net::BaseWebServerClient& c, const Params& p) {
                                                    c.setHeader(p.text(0), p.text(1));
                                                }));
    // Request is filled once, here, when the table is built, while each Response function reaches
    // the client anew at each call.
    t->set("Request", request(*client));
    t->set("Response", response);
    return t;
}

KESTRIN_API_TABLE("Web", [](LuaManager&, LuaSession& session) { return rt::Dynamic(LuaWeb::getDeclaration(session)); });

}  // namespace kestrin::lua
