/*
 * Runs the OAuth 1 and OAuth 2 client flows against a scripted local peer, which replays one
 * canned HTTP response and records the raw request it received. Each test builds a client with
 * connect and runs one exchange. It then checks the returned or changed tokens, the error text
 * captured by thrownText, the client's last error, and parts of the recorded request. The static
 * helpers strToMap, buildAuthUrl and nonce are checked directly, with no peer. The failing
 * exchanges are also checked to leave the tokens the client already held in place.
 */
#include <gtest/gtest.h>

#include "net/oauth/OAuthFlows.hpp"
#include "support/NetTestSupport.hpp"
#include "support/ScriptedPeer.hpp"
#include "support/ThrownText.hpp"

using namespace kestrin::net::oauth;
using rt::Dynamic;
using rt::Ref;
using rt::String;

namespace {

// Builds a new consumer with key "ck" and secret "cs". The hostile-endpoint cases search error
// texts for "cs" to prove that this secret is never shown.
Ref<Consumer> consumer() { return rt::make<Consumer>(String("ck"), String("cs")); }

// Builds a whole HTTP/1.1 response with a fixed reason phrase "X". Content-Length is the body's
// byte size, so body "ab" gives "Content-Length: 2" followed by a blank line and "ab".
std::string reply(const std::string& type, const std::string& body, int status = 200) {
    return "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Type: " + type +
           "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

}  // namespace

// Every call here is expected to throw before any connection is made. The port 1 URL is never
// reached. An OAuth 2 client with no refresh token reports the missing token, not a version
// mismatch.
TEST(OAuthClient, VersionChecksComeBeforeAnyRequest) {
    auto v2 = OAuth2::connect(consumer(), {}, {});
    auto v1 = OAuth1::connect(consumer(), {});
    EXPECT_EQ(thrownText([&] { v2->getRequestToken(String("http://127.0.0.1:1/"), String("cb"), Dynamic()); }),
              "Request token only applies to OAuth 1.");
    EXPECT_EQ(thrownText([&] { v2->getAccessToken1(String("http://127.0.0.1:1/"), String("v"), Dynamic()); }),
              "Cannot call an OAuth 1 method from a non-OAuth 1 flow.");
    EXPECT_EQ(thrownText([&] { v2->refreshAccessToken(String("http://127.0.0.1:1/"), Dynamic()); }),
              "Missing refresh token.");
    EXPECT_EQ(thrownText([&] { v1->refreshAccessToken(String("http://127.0.0.1:1/"), Dynamic()); }),
              "Cannot call an OAuth 2 method from a non-OAuth 2 flow.");
}

TEST(OAuthClient, OAuth1Flow) {
    {
        // The body decodes both %20 and '+' to a space. The trailing "junk" piece has no '=' and
        // is skipped instead of failing the parse.
        nettest::ScriptedPeer peer({reply("text/plain", "oauth_token=a%20b&oauth_token_secret=c+d&junk")});
        auto token =
            OAuth1::connect(consumer(), {})->getRequestToken(String(peer.url("/request")), String("oob"), Dynamic());
        EXPECT_EQ(token->token.str(), "a b");
        EXPECT_EQ(token->secret.str(), "c d");
        // rfind with position 0 returning 0 is a prefix test: the recorded request must begin with
        // this request line.
        EXPECT_EQ(peer.request.rfind("POST /request HTTP/1.1", 0), 0u);
        EXPECT_NE(peer.request.find("oauth_callback=\"oob\""), std::string::npos);
        EXPECT_NE(peer.request.find("oauth_signature=\""), std::string::npos);
    }
    {
        // The body has an oauth_token but no oauth_token_secret, so the exchange counts as a
        // failure.
        nettest::ScriptedPeer peer({reply("text/plain", "oauth_token=only")});
        // The client starts with access token "rt"/"rs", so it can be checked afterwards that the
        // failure kept it.
        auto client = OAuth1::connect(consumer(), rt::make<OAuth1AccessToken>(String("rt"), String("rs")));
        EXPECT_EQ(thrownText([&] { client->getAccessToken1(String(peer.url("/access")), String("ver"), Dynamic()); }),
                  "Failed to get access token.");
        EXPECT_NE(peer.request.find("oauth_verifier=ver"), std::string::npos) << "the verifier goes in the body";
        EXPECT_EQ(client->accessToken->token.str(), "rt") << "a failed exchange leaves the tokens";
    }
}

TEST(OAuthClient, OAuth2GrantsAndRotation) {
    {
        // The JSON body has leading whitespace and a newline, which the parser must skip.
        nettest::ScriptedPeer peer(
            {reply("application/json", "  \n{\"access_token\":\"at\",\"expires_in\":3600,\"refresh_token\":\"r1\"}")});
        // The content type set on first must not carry over to the client that the exchange
        // returns.
        auto first = OAuth2::connect(consumer(), {}, {});
        first->customContentType = String("application/x-www-form-urlencoded");
        // getAccessToken2 returns a new client holding the tokens and leaves first without an
        // access token.
        auto second =
            first->getAccessToken2(String(peer.url("/token")), String("code1"), String("http://cb/"), Dynamic());
        EXPECT_NE(second.get(), first.get());
        EXPECT_FALSE(first->accessToken);
        EXPECT_EQ(second->accessToken->token.str(), "at");
        // expires comes from expires_in and is stored as an integer.
        EXPECT_EQ(static_cast<OAuth2AccessToken*>(second->accessToken.get())->expires, 3600);
        EXPECT_EQ(second->refreshToken->token.str(), "r1");
        EXPECT_TRUE(second->customContentType.isNull());
        EXPECT_NE(peer.request.find("grant_type=authorization_code"), std::string::npos);
        EXPECT_NE(peer.request.find("redirect_uri=http%3A%2F%2Fcb%2F"), std::string::npos);
    }
    {
        nettest::ScriptedPeer peer({reply("application/json", "{\"access_token\":\"at2\",\"refresh_token\":\"r2\"}")});
        // Starts with access token "at" and refresh token "r1". The refresh request carries the
        // current access token as a Bearer header. The refresh_token in the answer replaces "r1".
        auto client = OAuth2::connect(consumer(), rt::make<OAuth2AccessToken>(String("at"), Dynamic()),
                                      rt::make<RefreshToken>(String("r1")));
        client->refreshAccessToken(String(peer.url("/token")), Dynamic());
        EXPECT_EQ(client->accessToken->token.str(), "at2");
        EXPECT_EQ(client->refreshToken->token.str(), "r2") << "a rotated refresh token is kept";
        EXPECT_NE(peer.request.find("Authorization: Bearer at\r\n"), std::string::npos);
    }
    {
        // A 400 answer with a JSON error: the thrown text is the fixed message followed by the
        // answer's JSON, the last error names the status, and "r1" is kept.
        nettest::ScriptedPeer peer({reply("application/json", "{\"error\":\"invalid_grant\"}", 400)});
        auto client = OAuth2::connect(consumer(), {}, rt::make<RefreshToken>(String("r1")));
        std::string text = thrownText([&] { client->refreshAccessToken(String(peer.url("/token")), Dynamic()); });
        EXPECT_EQ(text.rfind("Failed to get access token. {", 0), 0u) << text;
        EXPECT_NE(text.find("invalid_grant"), std::string::npos);
        EXPECT_EQ(client->get_lastError().str(), "Http Error #400");
        EXPECT_EQ(client->refreshToken->token.str(), "r1");
    }
}

TEST(OAuthClient, RepliesMapsAndTransportFailures) {
    {
        nettest::ScriptedPeer peer({reply("text/html", "<html>not json</html>")});
        // An HTML answer to requestJSON yields an empty anonymous object, not an exception.
        auto v = OAuth2::connect(consumer(), {}, {})->requestJSON(String(peer.url()), Dynamic(), Dynamic());
        EXPECT_TRUE(v.as<rt::Anon>() && v.as<rt::Anon>()->fieldNames().empty());
    }
    auto client = OAuth2::connect(consumer(), {}, {});
    // freePort gives a port where nothing listens, so the connection is refused. The thrown text
    // must also be stored as the last error.
    std::string refused = thrownText([&] {
        client->request(String("http://127.0.0.1:" + std::to_string(nettest::freePort()) + "/"), Dynamic(), Dynamic());
    });
    EXPECT_EQ(refused.rfind("Failed to connect on ", 0), 0u) << "no response at all is an error, not an empty reply";
    EXPECT_EQ(client->get_lastError().str(), refused);

    // In "a=1=2" the value is taken as "1" and the "=2" is dropped. "b", which has no '=', is left
    // out. "%41+z" decodes to "A z".
    auto map = Client::strToMap(String("a=1=2&b&=x&c=%41+z"));
    EXPECT_EQ(map->get(String("a")), Dynamic("1"));
    EXPECT_FALSE(map->exists(String("b")));
    EXPECT_EQ(map->get(String("c")), Dynamic("A z"));
    // The OAuth 1 authorisation URL appends the token unencoded, so its space and '&' pass through
    // as they are.
    EXPECT_EQ(OAuth1::buildAuthUrl(String("http://a/auth"), String("t k&x")).str(), "http://a/auth?oauth_token=t k&x");
    // The base URL already has '?', so parameters are joined with '&'. Values are encoded with %20
    // for a space. The null scope is skipped. The extra map's entries come after redirect_uri.
    auto options = rt::make<rt::Anon>();
    options->set(String("redirectUri"), Dynamic("http://cb/x"));
    options->set(String("scope"), Dynamic());
    auto extra = rt::make<rt::StringMap>();
    extra->set(String("prompt"), Dynamic("select account"));
    EXPECT_EQ(OAuth2::buildAuthUrl(String("http://a/auth?x=1"), String("my id"), Dynamic(options), extra).str(),
              "http://a/"
              "auth?x=1&response_type=code&client_id=my%20id&redirect_uri=http%3A%2F%2Fcb%2Fx&prompt=select%20account");
    // Two nonces must differ, and each must be 32 lowercase hexadecimal characters.
    String n1 = OAuth2::nonce(), n2 = OAuth2::nonce();
    EXPECT_NE(n1, n2);
    EXPECT_EQ(n1.view().size(), 32u);
    EXPECT_EQ(n1.view().find_first_not_of("0123456789abcdef"), std::string_view::npos);
}

// A token endpoint that answers without an access token, or with a broken or huge body, or a
// redirect (not followed: the request's body holds the client secret): each exchange fails with
// the answer's own words, and no secret the request carried or the answer held shows in the error.
TEST(OAuthClient, HostileTokenEndpointsFailWithoutShowingSecrets) {
    // 4 << 20 is 4,194,304 bytes of 'h'. Finding no "hhhh" in the error shows that the huge body
    // is not echoed.
    const std::string huge(4 << 20, 'h');
    const char* kFailed = "Failed to get access token.";
    // shown holds substrings the error text must contain, and hidden holds substrings it must
    // never contain. In the first two cases "(hidden)" must appear where secret values were
    // withheld, while other content such as "half done" still shows.
    struct Case {
        const char* what;
        std::string answer;
        const char* starts;  // the error text
        std::vector<std::string> shown, hidden;  // in it, or never
    };
    const Case cases[] = {
        {"a refresh token but no access token",
         reply("application/json", "{\"refresh_token\":\"r-new\",\"id_token\":\"i-new\",\"error\":\"half done\"}"),
         kFailed,
         {"half done", "(hidden)"},
         {"r-new", "i-new"}},
        {"the request's secrets echoed back",
         reply("application/json", "{\"error\":{\"got\":\"cs\",\"also\":\"r1\",\"client_secret\":\"other\"}}", 400),
         kFailed,
         {"(hidden)"},
         {"\"cs\"", "\"r1\"", "other"}},
        {"broken JSON",
         reply("application/json", "{\"access_token\": "),
         "Invalid JSON: unexpected end of text",
         {},
         {"cs", "r1"}},
        {"a redirect to elsewhere",
         "HTTP/1.1 302 Found\r\nLocation: http://127.0.0.1:1/steal\r\nContent-Length: 0\r\n\r\n",
         kFailed,
         {},
         {"cs", "r1"}},
        {"four megabytes of text", reply("text/plain", huge), kFailed, {}, {"hhhh"}},
    };
    // Each case uses a new peer and a new client holding refresh token "r1", so no state carries
    // over between cases.
    for (const Case& k : cases) {
        nettest::ScriptedPeer peer({k.answer});
        auto client = OAuth2::connect(consumer(), {}, rt::make<RefreshToken>(String("r1")));
        const std::string text = thrownText([&] { client->refreshAccessToken(String(peer.url("/token")), Dynamic()); });
        // The failure message is cut to 200 characters because the text may hold several
        // megabytes.
        EXPECT_EQ(text.rfind(k.starts, 0), 0u) << k.what << ": " << text.substr(0, 200);
        for (const std::string& s : k.shown) EXPECT_NE(text.find(s), std::string::npos) << k.what << ": " << text;
        for (const std::string& s : k.hidden) EXPECT_EQ(text.find(s), std::string::npos) << k.what << ": " << s;
        const String last = client->get_lastError();
        // The last error may be left null. When it is set, it must not contain the consumer secret
        // "cs".
        EXPECT_TRUE(last.isNull() || last.view().find("cs") == std::string_view::npos) << k.what << ": " << last.str();
        EXPECT_EQ(client->refreshToken->token.str(), "r1") << k.what << ": a failed exchange keeps the token";
    }
}
