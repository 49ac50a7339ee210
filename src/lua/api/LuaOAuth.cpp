/*
 * Builds the OAuth Lib table, registered with KESTRIN_SHARED_API_TABLE. It holds bindings for
 * Consumer, Client, the OAuthVersion enum and, under Tokens, the token classes, whose constructors
 * read their arguments as text, integers or host instances. It also holds OAuth1 and OAuth2
 * records of functions that forward to net::oauth. Host-object arguments are read through instance
 * and instanceOf, which give nil for a value of the wrong class instead of failing here.
 */
#include "lua/api/LuaOAuth.hpp"

#include "lua/api/ApiRegistration.hpp"
#include "lua/api/Declaration.hpp"
#include "net/oauth/OAuthFlows.hpp"

namespace kestrin::lua {

namespace oauth = net::oauth;
using api::Params;

namespace {

// extraParams as a text map: each field's value as text.
rt::Ref<rt::StringMap> textMap(const rt::Dynamic& record) {
    // A nil extraParams stays null rather than becoming an empty map.
    if (record.isNull()) return nullptr;
    auto map = rt::make<rt::StringMap>();
    // A value that is no object yields an empty map. For an object, each field's value becomes
    // text, so {scope = 3} gives scope mapped to "3".
    if (rt::Object* o = record.asObject())
        for (const rt::String& name : o->fieldNames()) map->set(name, rt::toString(o->getField(name, true)));
    return map;
}

rt::Ref<rt::Anon> tokens() {
    auto t = api::record();
    t->set("OAuth1AccessToken",
           api::binding(api::classObject(oauth::OAuth1AccessToken::staticClass()),
                        api::function(2, "(token: String, secret: String): OAuth1AccessToken", [](const Params& p) {
                            return rt::Dynamic(rt::make<oauth::OAuth1AccessToken>(p.text(0), p.text(1)));
                        })));
    t->set("RefreshToken", api::binding(api::classObject(oauth::RefreshToken::staticClass()),
                                        api::function(1, "(token: String): RefreshToken", [](const Params& p) {
                                            return rt::Dynamic(rt::make<oauth::RefreshToken>(p.text(0)));
                                        })));
    t->set(
        "OAuth2AccessToken",
        api::binding(api::classObject(oauth::OAuth2AccessToken::staticClass()),
                     api::function(2, "(token: String, expires: Int): OAuth2AccessToken", [](const Params& p) {
                         // The expiry is read as an int, so nil gives 0 and "3600" gives 3600,
                         // then it is wrapped back into a Dynamic for the token's constructor.
                         return rt::Dynamic(rt::make<oauth::OAuth2AccessToken>(p.text(0), rt::Dynamic(p.integer(1))));
                     })));
    t->set("RequestToken",
           api::binding(api::classObject(oauth::RequestToken::staticClass()),
                        api::function(2, "(token: String, secret: String): RequestToken", [](const Params& p) {
                            return rt::Dynamic(rt::make<oauth::RequestToken>(p.text(0), p.text(1)));
                        })));
    return t;
}

}  // namespace

rt::Ref<rt::Anon> LuaOAuth::getDeclaration() {
    auto t = api::record();
    t->set("Consumer", api::binding(api::classObject(oauth::Consumer::staticClass()),
                                    api::function(2, "(key: String, secret: String): Consumer", [](const Params& p) {
                                        return rt::Dynamic(rt::make<oauth::Consumer>(p.text(0), p.text(1)));
                                    })));
    t->set("Tokens", tokens());
    // OAuthVersion gets no new: the enum is exposed only as its class value, and its instances are
    // what Client's first argument expects.
    t->set("OAuthVersion", api::binding(api::classObject(oauth::oauthVersionEnum())));
    t->set("Client",
           api::binding(api::classObject(oauth::Client::staticClass()),
                        api::function(2, "(version: OAuthVersion, consumer: Consumer): Client", [](const Params& p) {
                            // Only an instance of the OAuthVersion enum passes as the version; any
                            // other value reaches Client as nil, as does a consumer of the wrong
                            // class.
                            return rt::Dynamic(rt::make<oauth::Client>(p.instanceOf(0, oauth::oauthVersionEnum()),
                                                                       p.instance<oauth::Consumer>(1)));
                        })));
    auto v1 = api::record();
    v1->set("buildAuthUrl", api::function(2, "(url: String, token: String): String", [](const Params& p) {
                return rt::Dynamic(oauth::OAuth1::buildAuthUrl(p.text(0), p.text(1)));
            }));
    v1->set("connect",
            api::function(2, "(consumer: Consumer, accessToken: OAuth1AccessToken): Client", [](const Params& p) {
                return rt::Dynamic(
                    oauth::OAuth1::connect(p.instance<oauth::Consumer>(0), p.instance<oauth::OAuth1AccessToken>(1)));
            }));
    t->set("OAuth1", v1);
    auto v2 = api::record();
    // The nonce comes from the strong random source, not from a guessable number generator.
    v2->set("nonce", api::function(0, "(): String", [](const Params&) { return rt::Dynamic(oauth::OAuth2::nonce()); }));
    v2->set(
        "buildAuthUrl",
        api::function(
            4, "(url: String, clientId: String, options: Dynamic, extraParams: Dynamic): String", [](const Params& p) {
                // The options argument is passed through as the raw value, while extraParams is
                // flattened into a text map by textMap.
                return rt::Dynamic(oauth::OAuth2::buildAuthUrl(p.text(0), p.text(1), p.value(2), textMap(p.value(3))));
            }));
    v2->set("connect",
            api::function(
                3, "(consumer: Consumer, accessToken: OAuth2AccessToken, refreshToken: RefreshToken = nil): Client",
                [](const Params& p) {
                    // The refresh token is optional: a missing third argument reads as nil and
                    // reaches connect as a null RefreshToken.
                    return rt::Dynamic(oauth::OAuth2::connect(p.instance<oauth::Consumer>(0),
                                                              p.instance<oauth::OAuth2AccessToken>(1),
                                                              p.instance<oauth::RefreshToken>(2)));
                }));
    t->set("OAuth2", v2);
    return t;
}

// Built once and the same record handed to every session, which fits because nothing in this table
// reads session state.
KESTRIN_SHARED_API_TABLE("OAuth", [] { return rt::Dynamic(LuaOAuth::getDeclaration()); });

}  // namespace kestrin::lua
