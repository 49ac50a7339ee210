#pragma once
// One HTTP request to an OAuth service: the target URI in its components, the OAuth 1.0a protocol
// parameters with their HMAC-SHA1 signature, the "Authorization" header ("OAuth " or "Bearer ")
// and the form body, sent through the HTTP client.
#include "net/oauth/OAuthTokens.hpp"
#include "runtime/core/Containers.hpp"

namespace kestrin::net::oauth {

class Request : public rt::Object {
    RT_CLASS(Request)
public:
    static constexpr const char* kFormType = "application/x-www-form-urlencoded";

    // Throws "Malformed URI", or "Missing consumer" without a consumer.
    Request(const rt::Dynamic& version, const rt::String& uri, const rt::Ref<Consumer>& consumer,
            const rt::Ref<AccessToken>& token, const rt::Dynamic& post, const rt::Dynamic& data,
            const rt::Dynamic& extra);

    rt::String contentType{kFormType};
    rt::Dynamic version;
    rt::Ref<Consumer> consumer;
    rt::Ref<AccessToken> token;
    rt::String scheme, authority, path, query, fragment;
    bool post = false;
    rt::Ref<rt::StringMap> credentials = rt::make<rt::StringMap>();
    rt::Dynamic data;

    void sign();
    // The reply text; a failure leaves the text received so far and sets `error`.
    rt::String send();
    // The address `send` requests (without the fragment, which never goes on the wire).
    rt::String uri() const;
    rt::String composeHeader() const;
    rt::String baseString() const;
    rt::String baseStringURI() const;
    rt::String baseStringParameters() const;
    rt::String postDataStr() const;
    const rt::String& get_error() const { return error_; }
    // Whether the last `send` got a response head at all (a status, even an error one).
    bool answered() const { return answered_; }

    // RFC 5849 section 3.6: all but A-Z a-z 0-9 - . _ ~ as %XX.
    static rt::String encode(const rt::String& text);
    static rt::String generateNonce();

private:
    bool isForm() const { return contentType == rt::String(kFormType); }
    // The body's fields: those of a record whose text form is not null.
    std::vector<std::pair<std::string, std::string>> dataFields() const;
    rt::String error_;
    bool answered_ = false;
};

}  // namespace kestrin::net::oauth
