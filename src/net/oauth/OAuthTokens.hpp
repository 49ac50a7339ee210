#pragma once
// The records an OAuth conversation carries: the consumer, the tokens and the protocol version.
#include "runtime/core/Class.hpp"
#include "runtime/core/String.hpp"

namespace kestrin::net::oauth {

class Consumer : public rt::Object {
    RT_CLASS(Consumer)
public:
    Consumer(rt::String key, rt::String secret) : key(std::move(key)), secret(std::move(secret)) {}
    rt::String key, secret;
};

class AccessToken : public rt::Object {
    RT_CLASS(AccessToken)
public:
    explicit AccessToken(rt::String token) : token(std::move(token)) {}
    rt::String token;
};

class OAuth1AccessToken : public AccessToken {
    RT_CLASS(OAuth1AccessToken)
public:
    OAuth1AccessToken(rt::String token, rt::String secret) : AccessToken(std::move(token)), secret(std::move(secret)) {}
    rt::String secret;
};

class OAuth2AccessToken : public AccessToken {
    RT_CLASS(OAuth2AccessToken)
public:
    // `expires`: null gives 0, a number its integer part.
    OAuth2AccessToken(rt::String token, const rt::Dynamic& expires);
    int expires = 0;
};

class RequestToken : public rt::Object {
    RT_CLASS(RequestToken)
public:
    RequestToken(rt::String token, rt::String secret) : token(std::move(token)), secret(std::move(secret)) {}
    rt::String token, secret;
};

class RefreshToken : public rt::Object {
    RT_CLASS(RefreshToken)
public:
    explicit RefreshToken(rt::String token) : token(std::move(token)) {}
    rt::String token;
};

// "OAuthVersion": V1 (signed requests), V2 (bearer tokens).
rt::Class* oauthVersionEnum();
rt::Dynamic oauthV1();
rt::Dynamic oauthV2();

}  // namespace kestrin::net::oauth
