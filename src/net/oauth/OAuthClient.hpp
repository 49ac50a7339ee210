#pragma once
// A configured connection to an OAuth 1.0a or OAuth 2 service: the version, the consumer and the
// current tokens; it runs the token exchanges and sends requests with the current token.
#include <initializer_list>

#include "net/oauth/OAuthTokens.hpp"
#include "runtime/core/Containers.hpp"

namespace kestrin::net::oauth {

class Client : public rt::Object {
    RT_CLASS(Client)
public:
    Client(const rt::Dynamic& version, const rt::Ref<Consumer>& consumer);

    rt::String customContentType;
    rt::Dynamic version;
    rt::Ref<Consumer> consumer;
    rt::Ref<AccessToken> accessToken;
    rt::Ref<RefreshToken> refreshToken;

    static rt::Ref<rt::StringMap> strToMap(const rt::String& text);
    rt::Ref<RequestToken> getRequestToken(const rt::String& uri, const rt::String& callback, const rt::Dynamic& post);
    rt::Ref<Client> getAccessToken1(const rt::String& uri, const rt::String& verifier, const rt::Dynamic& post);
    rt::Ref<Client> getAccessToken2(const rt::String& uri, const rt::String& code, const rt::String& redirectUri,
                                    const rt::Dynamic& post);
    rt::Ref<Client> refreshAccessToken(const rt::String& uri, const rt::Dynamic& post);
    rt::Ref<rt::StringMap> requestUrlEncoded(const rt::String& uri, const rt::Dynamic& post, const rt::Dynamic& data);
    rt::Dynamic requestJSON(const rt::String& uri, const rt::Dynamic& post, const rt::Dynamic& data);
    static rt::Ref<rt::StringMap> jsonToMap(const rt::Dynamic& value);
    // The reply text. A request that got no response at all throws the transport's message.
    rt::String request(const rt::String& uri, const rt::Dynamic& post, const rt::Dynamic& data);

    // The failure of the last exchange (an error status or a transport failure), null after a good one.
    const rt::String& get_lastError() const { return lastError_; }

private:
    rt::String send(const rt::String& uri, const rt::Dynamic& post, const rt::Dynamic& data,
                    const rt::Ref<AccessToken>& token, const rt::Dynamic& extra, bool useContentType);
    // The reply read as a JSON object (an empty one when it is none), as a map.
    static rt::Dynamic jsonReply(const rt::String& reply);
    static rt::Ref<OAuth2AccessToken> accessTokenFrom(rt::StringMap& fields);
    // Throws with the reply's own words, less any token or secret in it: a field named for one,
    // or a value that is one of `sent` (what the request carried).
    [[noreturn]] static void failedAccessToken(const rt::Dynamic& reply, std::initializer_list<rt::String> sent);
    void requireV1(const char* message) const;
    void requireV2() const;
    rt::String lastError_;
};

}  // namespace kestrin::net::oauth
