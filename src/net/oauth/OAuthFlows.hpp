#pragma once
// Makers of clients and authorisation addresses for each OAuth version.
#include "net/oauth/OAuthClient.hpp"

namespace kestrin::net::oauth {

class OAuth1 : public rt::Object {
    RT_CLASS(OAuth1)
public:
    static rt::Ref<Client> connect(const rt::Ref<Consumer>& consumer, const rt::Ref<OAuth1AccessToken>& accessToken);
    static rt::String buildAuthUrl(const rt::String& url, const rt::String& token);
};

class OAuth2 : public rt::Object {
    RT_CLASS(OAuth2)
public:
    static rt::Ref<Client> connect(const rt::Ref<Consumer>& consumer, const rt::Ref<OAuth2AccessToken>& accessToken,
                                   const rt::Ref<RefreshToken>& refreshToken);
    // 32 lower-case hexadecimal characters from the process's strong random source.
    static rt::String nonce();
    static rt::String buildAuthUrl(const rt::String& url, const rt::String& clientId, const rt::Dynamic& options,
                                   const rt::Ref<rt::StringMap>& extraParams);
};

}  // namespace kestrin::net::oauth
