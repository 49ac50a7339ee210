/*
 * Builds clients for each OAuth version and the address a user is sent to for authorisation. The
 * authorisation parameters are appended after the '?' or '&' that beforeParameters chooses.
 */
#include "net/oauth/OAuthFlows.hpp"

#include "runtime/codec/SecureRandom.hpp"
#include "runtime/core/ClassBuilder.hpp"
#include "runtime/text/StringTools.hpp"

namespace kestrin::net::oauth {

using rt::Dynamic;
using rt::Ref;
using rt::String;

namespace {
std::string encoded(const Dynamic& v) { return rt::StringTools::urlEncode(rt::toString(v)).str(); }

// The address with what must come before a first parameter: "?" when it has no query yet, "&"
// when it has one, nothing when it already ends in either; a second "?" would make the
// service read our parameters as part of its own last value.
std::string beforeParameters(const String& url) {
    std::string out = url.isNull() ? std::string("null") : url.str();
    // For example, /auth gives /auth?, /auth?x=1 gives /auth?x=1&, and /auth? stays as it is; an
    // empty address gives ?.
    if (out.empty() || (out.back() != '?' && out.back() != '&')) out += out.find('?') == std::string::npos ? '?' : '&';
    return out;
}
}  // namespace

// An OAuth 1 client already holding the given access token.
Ref<Client> OAuth1::connect(const Ref<Consumer>& consumer, const Ref<OAuth1AccessToken>& accessToken) {
    auto c = rt::make<Client>(oauthV1(), consumer);
    c->accessToken = accessToken;
    return c;
}

String OAuth1::buildAuthUrl(const String& url, const String& token) {
    return String(beforeParameters(url) + "oauth_token=" + (token.isNull() ? "null" : token.str()));
}

Ref<Client> OAuth2::connect(const Ref<Consumer>& consumer, const Ref<OAuth2AccessToken>& accessToken,
                            const Ref<RefreshToken>& refreshToken) {
    auto c = rt::make<Client>(oauthV2(), consumer);
    c->accessToken = accessToken;
    c->refreshToken = refreshToken;
    return c;
}

// Each random byte gives two hex digits, high half first, so byte 0xA5 gives a5.
String OAuth2::nonce() {
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (uint8_t b : rt::secureRandomBytes(16)) {
        out += hex[b >> 4];
        out += hex[b & 15];
    }
    return String(out);
}

String OAuth2::buildAuthUrl(const String& url, const String& clientId, const Dynamic& options,
                            const Ref<rt::StringMap>& extraParams) {
    // Parameters come in a fixed order: response_type and client_id first. Then come redirect_uri,
    // scope and state, each taken from the options object when present and not null. Each extra
    // pair comes last. Values are URL-encoded, but extra names are not.
    std::string out = beforeParameters(url) + "response_type=code&client_id=" + encoded(Dynamic(clientId));
    if (options.isObject()) {
        for (const auto& [name, key] :
             {std::pair{"redirectUri", "redirect_uri"}, {"scope", "scope"}, {"state", "state"}}) {
            Dynamic v = options.asObject()->getField(String(name), true);
            if (!v.isNull()) out += std::string("&") + key + "=" + encoded(v);
        }
    }
    if (extraParams)
        for (const auto& [key, value] : extraParams->raw()) out += "&" + key.str() + "=" + encoded(value);
    return String(out);
}

RT_REGISTER(OAuth1, "OAuth1", [](rt::ClassBuilder<OAuth1>& b) {
    b.staticMethod<&OAuth1::connect>("connect").staticMethod<&OAuth1::buildAuthUrl>("buildAuthUrl");
});
RT_REGISTER(OAuth2, "OAuth2", [](rt::ClassBuilder<OAuth2>& b) {
    b.staticMethod<&OAuth2::connect>("connect")
        .staticMethod<&OAuth2::nonce>("nonce")
        .staticMethod<&OAuth2::buildAuthUrl>("buildAuthUrl");
});

}  // namespace kestrin::net::oauth
