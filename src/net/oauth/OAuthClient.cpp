/*
 * Runs OAuth token exchanges and plain requests for a Client, each through one Request built by
 * send, which signs it under OAuth 1 and keeps the failure in lastError_. OAuth 1 replies are read
 * as form pairs by strToMap, and OAuth 2 replies as a JSON object by jsonReply, flattened to text
 * by jsonToMap. getAccessToken1 and refreshAccessToken update this client, while getAccessToken2
 * returns a new one. A failed OAuth 2 exchange throws the reply with its secrets hidden.
 */
#include "net/oauth/OAuthClient.hpp"

#include <cctype>
#include <string_view>

#include "net/oauth/OAuthRequest.hpp"
#include "runtime/core/ClassBuilder.hpp"
#include "runtime/core/Std.hpp"
#include "runtime/text/Json.hpp"
#include "runtime/text/StringTools.hpp"

namespace kestrin::net::oauth {

using rt::Dynamic;
using rt::Ref;
using rt::String;

namespace {

// Null gives `absent`, a bool gives itself, a number is true unless zero, and anything else is
// false. So a null post means GET for request but POST for the token exchanges.
bool truthy(const Dynamic& v, bool absent) {
    if (v.isNull()) return absent;
    return v.isBool() ? v.asBool() : v.isNumber() && v.asFloat() != 0;
}

Ref<rt::Anon> record(std::initializer_list<std::pair<const char*, Dynamic>> fields) {
    auto r = rt::make<rt::Anon>();
    for (const auto& [name, value] : fields) r->set(String(name), value);
    return r;
}

// A null string when the map gives null, so a missing field stays distinct from an empty one.
String field(rt::StringMap& m, const char* name) {
    Dynamic v = m.get(String(name));
    return v.isNull() ? String() : rt::toString(v);
}

bool isBlank(char c) { return c == ' ' || (c >= 9 && c <= 13); }

// The match is on substrings and ignores case: access_token, refresh_token and Client_Secret
// match, but expires_in does not.
bool namesASecret(std::string_view name) {
    std::string lower(name);
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    for (std::string_view word : {"token", "secret", "password"})
        if (lower.find(word) != std::string::npos) return true;
    return false;
}

// The record with every secret in it, at any depth, replaced by a mark.
Dynamic withoutSecrets(const Dynamic& value, std::initializer_list<String> sent) {
    // Records are copied, not changed. A field whose name marks a secret is hidden whatever its
    // value, and every other field is searched in turn.
    if (auto* r = value.as<rt::Anon>()) {
        auto copy = rt::make<rt::Anon>();
        for (const String& name : r->fieldNames())
            copy->set(name,
                      namesASecret(name.view()) ? Dynamic("(hidden)") : withoutSecrets(r->get(name.view()), sent));
        return Dynamic(copy);
    }
    // A string is hidden only when it equals a sent value exactly; null and empty sent values are
    // skipped, so empty strings stay. A value that is neither a record nor a string is returned
    // unchanged.
    if (value.isString())
        for (const String& secret : sent)
            if (!secret.isNull() && !secret.empty() && rt::toString(value) == secret) return Dynamic("(hidden)");
    return value;
}

}  // namespace

Client::Client(const Dynamic& v, const Ref<Consumer>& c) : version(v), consumer(c) {}

// Pieces without '=' are skipped, and names and values are URL-decoded. A value stops at its next
// '=', so x=1=2 stores x as 1. Null or empty text gives an empty map.
Ref<rt::StringMap> Client::strToMap(const String& text) {
    auto map = rt::make<rt::StringMap>();
    std::string_view t = text.isNull() ? std::string_view() : text.view();
    for (size_t start = 0;;) {
        size_t amp = t.find('&', start);
        std::string_view piece = t.substr(start, amp == std::string_view::npos ? std::string_view::npos : amp - start);
        size_t eq = piece.find('=');
        if (eq != std::string_view::npos) {
            std::string_view rest = piece.substr(eq + 1);
            map->set(rt::StringTools::urlDecode(String(piece.substr(0, eq))),
                     Dynamic(rt::StringTools::urlDecode(String(rest.substr(0, rest.find('='))))));
        }
        if (amp == std::string_view::npos) break;
        start = amp + 1;
    }
    return map;
}

void Client::requireV1(const char* message) const {
    if (!(version == oauthV1())) rt::throwError(String(message));
}
void Client::requireV2() const {
    if (!(version == oauthV2())) rt::throwError(String("Cannot call an OAuth 2 method from a non-OAuth 2 flow."));
}

// The Request gets the custom content type only when useContentType is set. It is signed only
// under OAuth 1, after its constructor has gathered every credential the signature covers.
String Client::send(const String& uri, const Dynamic& post, const Dynamic& data, const Ref<AccessToken>& token,
                    const Dynamic& extra, bool useContentType) {
    auto req = rt::make<Request>(version, uri, consumer, token, post, data, extra);
    if (useContentType && !customContentType.isNull()) req->contentType = customContentType;
    if (version == oauthV1()) req->sign();
    String reply = req->send();
    // lastError_ is replaced on each send. An error that came with a status is not thrown; its
    // body is returned for the caller to read.
    lastError_ = req->get_error();
    if (!lastError_.isNull() && !req->answered()) rt::throwError(lastError_);  // nothing came back at all
    return reply;
}

String Client::request(const String& uri, const Dynamic& post, const Dynamic& data) {
    return send(uri, Dynamic(truthy(post, false)), data, accessToken, Dynamic(), true);
}

// oauth_callback goes as an extra credential with no access token, so it is signed and written
// into the header. Only oauth_token must come back; a missing secret leaves it null.
Ref<RequestToken> Client::getRequestToken(const String& uri, const String& callback, const Dynamic& post) {
    requireV1("Request token only applies to OAuth 1.");
    String reply = send(uri, Dynamic(truthy(post, true)), Dynamic(), Ref<AccessToken>(),
                        Dynamic(record({{"oauth_callback", Dynamic(callback)}})), false);
    Ref<rt::StringMap> fields = strToMap(reply);
    if (!fields->exists(String("oauth_token"))) rt::throwError(String("Failed to get request token."));
    return rt::make<RequestToken>(field(*fields, "oauth_token"), field(*fields, "oauth_token_secret"));
}

// The verifier goes as body data, signed with whatever accessToken the client holds now. On
// success this client holds the new token and is returned itself.
Ref<Client> Client::getAccessToken1(const String& uri, const String& verifier, const Dynamic& post) {
    requireV1("Cannot call an OAuth 1 method from a non-OAuth 1 flow.");
    String reply = request(uri, Dynamic(truthy(post, true)), Dynamic(record({{"oauth_verifier", Dynamic(verifier)}})));
    Ref<rt::StringMap> fields = strToMap(reply);
    if (!fields->exists(String("oauth_token")) || !fields->exists(String("oauth_token_secret")))
        rt::throwError(String("Failed to get access token."));
    accessToken = rt::make<OAuth1AccessToken>(field(*fields, "oauth_token"), field(*fields, "oauth_token_secret"));
    return Ref<Client>(this);
}

Dynamic Client::jsonReply(const String& reply) {
    std::string_view t = reply.isNull() ? std::string_view() : reply.view();
    while (!t.empty() && isBlank(t.front())) t.remove_prefix(1);
    // Blanks are skipped only to look at the first character. A reply not starting with '{', such
    // as an array or plain text, is parsed as {} instead.
    return rt::Json::parse(!t.empty() && t.front() == '{' ? reply : String("{}"));
}

Ref<rt::StringMap> Client::jsonToMap(const Dynamic& value) {
    auto map = rt::make<rt::StringMap>();
    if (auto* r = value.as<rt::Anon>())
        for (const String& name : r->fieldNames()) {
            Dynamic v = r->get(name.view());
            map->set(name, v.isNull() ? Dynamic() : Dynamic(rt::toString(v)));
        }
    return map;
}

Ref<OAuth2AccessToken> Client::accessTokenFrom(rt::StringMap& fields) {
    // expires_in arrives as text and is parsed back; when parsing gives null, the lifetime is 0.
    Dynamic expires = rt::Std::parseInt(field(fields, "expires_in"));
    return rt::make<OAuth2AccessToken>(field(fields, "access_token"), expires.isNull() ? Dynamic(0) : expires);
}

void Client::failedAccessToken(const Dynamic& reply, std::initializer_list<String> sent) {
    String text = rt::Json::stringify(withoutSecrets(reply, sent), Dynamic(), Dynamic(" "));
    // Text under 3 characters, such as the {} of an empty reply, is left off the message.
    rt::throwError(String("Failed to get access token. ") + (text.view().size() >= 3 ? text : String("")));
}

// The tokens go to a new client of the same version and consumer, leaving this one unchanged. The
// consumer secret and the code are hidden from any failure message.
Ref<Client> Client::getAccessToken2(const String& uri, const String& code, const String& redirectUri,
                                    const Dynamic& post) {
    requireV2();
    if (!consumer) rt::throwError(String("Missing consumer"));
    auto data = record({{"client_id", Dynamic(consumer->key)},
                        {"client_secret", Dynamic(consumer->secret)},
                        {"grant_type", Dynamic("authorization_code")},
                        {"redirect_uri", Dynamic(redirectUri)},
                        {"code", Dynamic(code)}});
    Dynamic reply = jsonReply(request(uri, Dynamic(truthy(post, true)), Dynamic(data)));
    Ref<rt::StringMap> fields = jsonToMap(reply);
    if (!fields->exists(String("access_token"))) failedAccessToken(reply, {consumer->secret, code});
    auto client = rt::make<Client>(version, consumer);
    client->accessToken = accessTokenFrom(*fields);
    if (fields->exists(String("refresh_token")))
        client->refreshToken = rt::make<RefreshToken>(field(*fields, "refresh_token"));
    return client;
}

Ref<Client> Client::refreshAccessToken(const String& uri, const Dynamic& post) {
    requireV2();
    // The refresh token is checked before the consumer, so a client lacking both reports the
    // refresh token.
    if (!refreshToken) rt::throwError(String("Missing refresh token."));
    if (!consumer) rt::throwError(String("Missing consumer"));
    auto data = record({{"client_id", Dynamic(consumer->key)},
                        {"client_secret", Dynamic(consumer->secret)},
                        {"refresh_token", Dynamic(refreshToken->token)},
                        {"grant_type", Dynamic("refresh_token")}});
    Dynamic reply = jsonReply(request(uri, Dynamic(truthy(post, true)), Dynamic(data)));
    Ref<rt::StringMap> fields = jsonToMap(reply);
    if (!fields->exists(String("access_token"))) failedAccessToken(reply, {consumer->secret, refreshToken->token});
    accessToken = accessTokenFrom(*fields);
    // A service that rotates refresh tokens sends the new one; keep the old one otherwise.
    if (fields->exists(String("refresh_token"))) refreshToken = rt::make<RefreshToken>(field(*fields, "refresh_token"));
    return Ref<Client>(this);
}

Ref<rt::StringMap> Client::requestUrlEncoded(const String& uri, const Dynamic& post, const Dynamic& data) {
    return strToMap(request(uri, post, data));
}

Dynamic Client::requestJSON(const String& uri, const Dynamic& post, const Dynamic& data) {
    return jsonReply(request(uri, post, data));
}

// Exposes the class to scripts; accessToken and refreshToken may be null.
RT_REGISTER(Client, "Client", [](rt::ClassBuilder<Client>& b) {
    b.constructor<Dynamic, Ref<Consumer>>("version, consumer")
        .field<&Client::customContentType>("customContentType")
        .field<&Client::version>("version")
        .field<&Client::consumer>("consumer")
        .field<&Client::accessToken>("accessToken", rt::nullable)
        .field<&Client::refreshToken>("refreshToken", rt::nullable)
        .property<&Client::get_lastError>("lastError")
        .staticMethod<&Client::strToMap>("strToMap(text)")
        .method<&Client::getRequestToken>("getRequestToken(uri, callback, post)")
        .method<&Client::getAccessToken1>("getAccessToken1(uri, verifier, post)")
        .method<&Client::getAccessToken2>("getAccessToken2(uri, code, redirectUri, post)")
        .method<&Client::refreshAccessToken>("refreshAccessToken(uri, post)")
        .method<&Client::requestUrlEncoded>("requestUrlEncoded(uri, post, data)")
        .method<&Client::requestJSON>("requestJSON(uri, post, data)")
        .staticMethod<&Client::jsonToMap>("jsonToMap(value)")
        .method<&Client::request>("request(uri, post, data)");
});

}  // namespace kestrin::net::oauth
