/*
 * Registers the OAuth record classes with the runtime's class system, giving each its constructor
 * argument names and fields. It also builds the "OAuthVersion" enum, whose two values are created
 * once and cached. The only logic of its own is the OAuth2 token constructor, which turns a
 * dynamic expiry into an integer.
 */
#include "net/oauth/OAuthTokens.hpp"

#include <cmath>

#include "runtime/core/ClassBuilder.hpp"

namespace kestrin::net::oauth {

using rt::String;

OAuth2AccessToken::OAuth2AccessToken(String token, const rt::Dynamic& e) : AccessToken(std::move(token)) {
    // Anything that is not a number, null included, leaves `expires` at its default 0; a number is
    // first truncated toward zero, so 3599.9 gives 3599 and -2.5 gives -2.
    if (e.isNumber()) expires = rt::Dynamic(std::trunc(e.asFloat())).asInt();
}

rt::Class* oauthVersionEnum() {
    // The function-local static registers the enum on the first call and returns the same class
    // after that; V1 and V2 get indices 0 and 1 from their order here.
    static rt::Class* c = rt::registerEnum("OAuthVersion", {{String("V1"), 0}, {String("V2"), 0}});
    return c;
}
rt::Dynamic oauthV1() {
    static const rt::Dynamic v = oauthVersionEnum()->createEnum(0, {});
    return v;
}
rt::Dynamic oauthV2() {
    static const rt::Dynamic v = oauthVersionEnum()->createEnum(1, {});
    return v;
}
// Calling the enum function during static initialisation registers "OAuthVersion" when the program
// loads, not only at the first call of oauthV1 or oauthV2.
[[maybe_unused]] static const bool versionRegistered = (oauthVersionEnum(), true);

RT_REGISTER(Consumer, "Consumer", [](rt::ClassBuilder<Consumer>& b) {
    b.constructor<String, String>("key, secret")
        .field<&Consumer::key>("key", rt::nullable)
        .field<&Consumer::secret>("secret");
});
RT_REGISTER(AccessToken, "AccessToken", [](rt::ClassBuilder<AccessToken>& b) {
    b.constructor<String>("token").field<&AccessToken::token>("token", rt::nullable);
});
RT_REGISTER(OAuth1AccessToken, "OAuth1AccessToken", [](rt::ClassBuilder<OAuth1AccessToken>& b) {
    b.extends<AccessToken>().constructor<String, String>("token, secret").field<&OAuth1AccessToken::secret>("secret");
});
RT_REGISTER(OAuth2AccessToken, "OAuth2AccessToken", [](rt::ClassBuilder<OAuth2AccessToken>& b) {
    b.extends<AccessToken>()
        .constructor<String, rt::Dynamic>("token, expires")
        .field<&OAuth2AccessToken::expires>("expires");
});
RT_REGISTER(RequestToken, "RequestToken", [](rt::ClassBuilder<RequestToken>& b) {
    b.constructor<String, String>("token, secret")
        .field<&RequestToken::token>("token", rt::nullable)
        .field<&RequestToken::secret>("secret");
});
RT_REGISTER(RefreshToken, "RefreshToken", [](rt::ClassBuilder<RefreshToken>& b) {
    b.constructor<String>("token").field<&RefreshToken::token>("token", rt::nullable);
});

}  // namespace kestrin::net::oauth
