/*
 * Checks the OAuth 1 request signer. It covers the signature base string and how parameters from
 * the query, the body and the credentials are merged and sorted. It also covers URI normalisation,
 * percent encoding, the shape of the nonce and signature, the errors raised at construction, and
 * the OAuth 2 bearer header. The extra argument overrides generated credentials such as
 * oauth_timestamp and oauth_nonce, which makes base strings and signatures repeatable. Tests
 * remove oauth_version or clear the credentials so that the expected strings hold only the
 * parameters under test.
 */
#include <gtest/gtest.h>

#include "net/oauth/OAuthRequest.hpp"
#include "support/ThrownText.hpp"

using namespace kestrin::net::oauth;
using rt::Dynamic;
using rt::Ref;
using rt::String;

namespace {

// Builds an anonymous object from name/value pairs in the given order. It is used both for body
// data and for credential overrides.
Ref<rt::Anon> record(std::initializer_list<std::pair<const char*, Dynamic>> fields) {
    auto r = rt::make<rt::Anon>();
    for (const auto& [name, value] : fields) r->set(String(name), value);
    return r;
}

// Builds an OAuth 1 request with consumer "key"/"secret". It is a GET unless post is true. Null
// data or extra adds nothing.
Ref<Request> make(const char* uri, Ref<AccessToken> token = {}, bool post = false, Dynamic data = {},
                  Dynamic extra = {}) {
    return rt::make<Request>(oauthV1(), String(uri), rt::make<Consumer>(String("key"), String("secret")), token,
                             Dynamic(post), data, extra);
}

}  // namespace

// The well-known signing example of the protocol: photos.example.net.
TEST(OAuthRequest, SignsTheWorkedExampleByteForByte) {
    // The fixed timestamp and nonce passed through extra make the base string and HMAC-SHA1
    // signature reproducible.
    auto req = rt::make<Request>(
        oauthV1(), String("http://photos.example.net/photos?file=vacation.jpg&size=original"),
        rt::make<Consumer>(String("dpf43f3p2l4k3l03"), String("kd94hf93k423kf44")),
        rt::make<OAuth1AccessToken>(String("nnpp935s01sl7vtp"), String("pfsferu6ol9j7j98")), Dynamic(false), Dynamic(),
        Dynamic(record({{"oauth_timestamp", Dynamic("137131202")}, {"oauth_nonce", Dynamic("chapoH")}})));
    req->credentials->remove(String("oauth_version"));  // the example sends none
    // The base string is the method, the encoded base URI and the encoded, sorted parameter
    // string, joined by '&'.
    EXPECT_EQ(req->baseString().str(),
              "GET&http%3A%2F%2Fphotos.example.net%2Fphotos&file%3Dvacation.jpg%26oauth_consumer_key%3Ddpf43f3p2l4k3l03"
              "%26oauth_nonce%3DchapoH%26oauth_signature_method%3DHMAC-SHA1%26oauth_timestamp%3D137131202"
              "%26oauth_token%3Dnnpp935s01sl7vtp%26size%3Doriginal");
    req->sign();
    EXPECT_EQ(req->credentials->get(String("oauth_signature")), Dynamic("MdnDzJ1jTUFmFwW/IAHpM5tji7G="));
    // The credentials keep the raw base64 signature, and the header percent-encodes it, so '/'
    // becomes %2F and '=' becomes %3D.
    EXPECT_NE(req->composeHeader().str().find("oauth_signature=\"MdpQcU8iPSUjWoN%2FUDMsK2sui9I%3D\""),
              std::string::npos);
}

TEST(OAuthRequest, NormalisesParametersFromQueryBodyAndCredentials) {
    // Query values are decoded and then encoded again, so "%3D%253D" comes back unchanged. Sorting
    // uses the encoded forms, so "c%40" sorts before "c2" because '%' is below '2'. For the same
    // name, "a3=2%20q" sorts before "a3=a".
    auto req = rt::make<Request>(
        oauthV1(), String("http://example.com/request?b5=%3D%253D&a3=a&c%40=&a2=r%20b"),
        rt::make<Consumer>(String("9djdj82h48djs9d2"), String("j49sk3j29djd")),
        rt::make<OAuth1AccessToken>(String("kkg2d1bg8f75shh5"), String("dh893hdasih9")), Dynamic(true),
        Dynamic(record({{"c2", Dynamic("")}, {"a3", Dynamic("2 q")}})),
        Dynamic(record({{"oauth_timestamp", Dynamic("137131201")}, {"oauth_nonce", Dynamic("7d8f3e4a")}})));
    req->credentials->remove(String("oauth_version"));
    EXPECT_EQ(req->baseStringParameters().str(),
              "a2=r%20b&a3=2%20q&a3=a&b5=%3D%253D&c%40=&c2=&oauth_consumer_key=9djdj82h48djs9d2&oauth_nonce=7d8f3e4a"
              "&oauth_signature_method=HMAC-SHA1&oauth_timestamp=137131201&oauth_token=kkg2d1bg8f75shh5");
    // The post body keeps the record's insertion order, c2 then a3, and is not sorted.
    EXPECT_EQ(req->postDataStr().str(), "c2=&a3=2%20q");
}

TEST(OAuthRequest, UrisPortsAndEncodings) {
    struct Case {
        const char* uri;
        const char* base;
        const char* sent;
    };
    // The base URI lowercases the scheme and host, drops the default ports 443 and 80, keeps the
    // path's case, and drops the query and fragment. The sent URI keeps the original text and
    // loses only the fragment and an empty trailing '?'.
    const Case cases[] = {
        {"HTTPS://Example.COM:443/Path", "https://example.com/Path", "HTTPS://Example.COM:443/Path"},
        {"https://example.com:8443/p", "https://example.com:8443/p", "https://example.com:8443/p"},
        {"http://example.com:80", "http://example.com", "http://example.com:80"},
        {"http://e.com/p?", "http://e.com/p", "http://e.com/p"},
        {"http://e.com/p?q=1#frag", "http://e.com/p", "http://e.com/p?q=1"},
    };
    for (const Case& c : cases) {
        auto req = make(c.uri);
        EXPECT_EQ(req->baseStringURI().str(), c.base) << c.uri;
        EXPECT_EQ(req->uri().str(), c.sent) << c.uri << ": the fragment is never sent";
    }
    // The unreserved '~' stays as it is, while '!' and '*' are percent-encoded.
    EXPECT_EQ(Request::encode(String("a b~!*")).str(), "a%20b~%21%2A");
    // "flag" gets an empty value, '+' becomes %20, and "k=b=c" splits at the first '=' to give the
    // value "b=c". Values with the same name sort as well, so a=0 comes before a=1.
    auto q = make("http://e.com/?b=2&a=1&a=0&flag&x=x+y&k=b=c");
    q->credentials->clear();
    EXPECT_EQ(q->baseStringParameters().str(), "a=0&a=1&b=2&flag=&k=b%3Dc&x=x%20y");
    for (const char* uri : {"http://e.com/?a=1&&b=2", "http://e.com/?a=1&b=2&", "http://e.com/?&a=1&b=2"}) {
        auto gaps = make(uri);
        gaps->credentials->clear();
        EXPECT_EQ(gaps->baseStringParameters().str(), "a=1&b=2") << uri << ": empty pieces are not signed";
    }
    // '~' is sent as %7E in the body but stays '~' in the base string. A null-valued field is left
    // out of both.
    auto tilde = make("http://e.com/", {}, true, Dynamic(record({{"t", Dynamic("~")}, {"gone", Dynamic()}})));
    EXPECT_EQ(tilde->postDataStr().str(), "t=%7E");
    EXPECT_NE(tilde->baseStringParameters().str().find("t=~"), std::string::npos);
    EXPECT_EQ(tilde->baseStringParameters().str().find("gone"), std::string::npos);
}

TEST(OAuthRequest, NonceSignatureTokensAndFailures) {
    auto req = make("http://e.com/");
    String nonce = rt::toString(req->credentials->get(String("oauth_nonce")));
    // The generated nonce is six letters. A request with no access token carries no oauth_token.
    EXPECT_EQ(nonce.view().size(), 6u);
    for (char c : nonce.view()) EXPECT_TRUE(std::isalpha(static_cast<unsigned char>(c)));
    EXPECT_FALSE(req->credentials->exists(String("oauth_token")));
    req->sign();
    String sig = rt::toString(req->credentials->get(String("oauth_signature")));
    // A 20-byte HMAC-SHA1 digest encodes to 28 base64 characters and ends in one '=' of padding.
    EXPECT_EQ(sig.view().size(), 28u);
    EXPECT_EQ(sig.view().back(), '=');

    // Signing a v1 request that holds an OAuth 2 token fails with "Invalid Cast".
    EXPECT_EQ(thrownText([] { make("http://e.com/", rt::make<OAuth2AccessToken>(String("t"), Dynamic()))->sign(); }),
              "Invalid Cast");
    // A CR/LF pair inside the URI is rejected when the request is built.
    EXPECT_EQ(thrownText([] { make("http://e.com/\r\nX: y"); }), "Malformed URI");
    EXPECT_EQ(thrownText([] {
                  rt::make<Request>(oauthV1(), String("http://e.com/"), Ref<Consumer>(), Ref<AccessToken>(), Dynamic(),
                                    Dynamic(), Dynamic());
              }),
              "Missing consumer");

    auto v2 =
        rt::make<Request>(oauthV2(), String("http://e.com/"), rt::make<Consumer>(String("k"), String("s")),
                          rt::make<OAuth2AccessToken>(String("tok"), Dynamic(3600.7)), Dynamic(), Dynamic(), Dynamic());
    // The v2 header is "Bearer " followed by the token. An expiry of 3600.7 is stored truncated to
    // 3600.
    EXPECT_EQ(v2->composeHeader().str(), "Bearer tok");
    EXPECT_EQ(static_cast<OAuth2AccessToken*>(v2->token.get())->expires, 3600);
}
