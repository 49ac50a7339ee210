/*
 * Builds one OAuth request. The constructor splits the URI and gathers the oauth_ credentials.
 * sign adds an HMAC-SHA1 signature over a base string made from the method, the normalised URI and
 * the sorted parameters. send delivers the request through Http with an Authorization header.
 * Under OAuth 1, sign must run after every credential is set and before send, since composeHeader
 * writes out exactly what credentials holds. Under OAuth 2 a bearer header is sent instead.
 */
#include "net/oauth/OAuthRequest.hpp"

#include <algorithm>
#include <chrono>
#include <memory>

#include "net/Http.hpp"
#include "runtime/codec/Base64.hpp"
#include "runtime/codec/Hmac.hpp"
#include "runtime/codec/SecureRandom.hpp"
#include "runtime/core/ClassBuilder.hpp"
#include "runtime/core/Function.hpp"
#include "runtime/text/StringTools.hpp"
#include "runtime/text/Utf8.hpp"

namespace kestrin::net::oauth {

using rt::Dynamic;
using rt::String;

namespace {

// Lower-cases ASCII letters only; every other byte is left as it is.
std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

// The text form of a value; null for null.
String textOf(const Dynamic& v) { return v.isNull() ? String() : rt::toString(v); }
std::string orNull(const String& s) { return s.isNull() ? "null" : s.str(); }

// RFC 3986 appendix B: scheme, authority, path, query, fragment.
struct UriParts {
    String scheme, authority, path, query, fragment;
};
UriParts splitUri(std::string_view t) {
    UriParts u;
    size_t i = t.find_first_of(":/?#");
    if (i != std::string_view::npos && i > 0 && t[i] == ':') {
        u.scheme = String(t.substr(0, i));
        t.remove_prefix(i + 1);
    }
    if (t.substr(0, 2) == "//") {
        t.remove_prefix(2);
        size_t end = t.find_first_of("/?#");
        u.authority = String(t.substr(0, end));
        t.remove_prefix(end == std::string_view::npos ? t.size() : end);
    }
    size_t end = t.find_first_of("?#");
    u.path = String(t.substr(0, end));
    t.remove_prefix(end == std::string_view::npos ? t.size() : end);
    if (!t.empty() && t[0] == '?') {
        size_t hash = t.find('#');
        u.query = String(t.substr(1, hash == std::string_view::npos ? std::string_view::npos : hash - 1));
        t.remove_prefix(hash == std::string_view::npos ? t.size() : hash);
    }
    if (!t.empty() && t[0] == '#') u.fragment = String(t.substr(1));
    return u;
}

}  // namespace

Request::Request(const Dynamic& v, const String& uriText, const rt::Ref<Consumer>& c, const rt::Ref<AccessToken>& t,
                 const Dynamic& postFlag, const Dynamic& body, const Dynamic& extra)
    : version(v.isNull() ? oauthV1() : v), consumer(c), token(t), data(body) {
    if (!consumer) rt::throwError(String("Missing consumer"));
    // Invalid UTF-8, a carriage return, a line feed or a NUL byte anywhere in the URI throws
    // before it is split.
    if (uriText.isNull() || !rt::Utf8::validate(uriText) ||
        uriText.view().find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos)
        rt::throwError(String("Malformed URI"));
    UriParts parts = splitUri(uriText.view());
    scheme = parts.scheme;
    authority = parts.authority;
    path = parts.path.isNull() ? String("") : parts.path;
    query = parts.query;
    fragment = parts.fragment;
    // Unlike the client's truthy, a null flag here means GET.
    post = postFlag.isBool() ? postFlag.asBool() : postFlag.isNumber() && postFlag.asFloat() != 0;

    const long long seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    credentials->set(String("oauth_consumer_key"), Dynamic(consumer->key));
    if (token) credentials->set(String("oauth_token"), Dynamic(token->token));
    credentials->set(String("oauth_signature_method"), Dynamic("HMAC-SHA1"));
    credentials->set(String("oauth_timestamp"), Dynamic(String(std::to_string(seconds))));
    credentials->set(String("oauth_nonce"), Dynamic(generateNonce()));
    credentials->set(String("oauth_version"), Dynamic("1.0"));
    // Extra fields are set last, so they can add credentials such as oauth_callback or replace an
    // oauth_ value set above. Each is stored as text, or as null.
    if (auto* record = extra.as<rt::Anon>())
        for (const String& name : record->fieldNames()) {
            String value = textOf(record->get(name.view()));
            credentials->set(name, value.isNull() ? Dynamic() : Dynamic(value));
        }
}

// Six letters, each drawn by rejection: a byte of 53 gives letters[1], which is 'b', and any byte
// from 208 up is drawn again.
String Request::generateNonce() {
    static constexpr std::string_view letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string nonce;
    while (nonce.size() < 6) {
        uint8_t b;
        rt::secureRandomFill(&b, 1);
        if (b < 208) nonce += letters[b % 52];  // 208 = 4 x 52 keeps every letter equally likely
    }
    return String(nonce);
}

// Percent-encodes each byte outside A-Z, a-z, 0-9 and -._~ with upper-case hex. A space gives %20,
// and the two UTF-8 bytes of é give %C3%A9. Null stays null.
String Request::encode(const String& text) {
    if (text.isNull()) return String();
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text.view()) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            out += char(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return String(out);
}

// The text fields of a record body. Null-valued fields are left out, and a body that is not a
// record gives none.
std::vector<std::pair<std::string, std::string>> Request::dataFields() const {
    std::vector<std::pair<std::string, std::string>> fields;
    auto* record = data.as<rt::Anon>();
    if (!record) return fields;
    for (const String& name : record->fieldNames()) {
        String value = textOf(record->get(name.view()));
        if (!value.isNull()) fields.emplace_back(name.str(), value.str());
    }
    return fields;
}

String Request::baseStringURI() const {
    std::string s = lower(orNull(scheme));
    std::string auth = authority.isNull() ? std::string() : authority.str();
    std::string host = auth, port;
    if (size_t colon = auth.find(':'); colon != std::string::npos) {
        host = auth.substr(0, colon);
        size_t digits = colon + 1;
        while (digits < auth.size() && auth[digits] >= '0' && auth[digits] <= '9') ++digits;
        port = auth.substr(colon + 1, digits - colon - 1);
    }
    std::string out = s + "://" + lower(host);
    const bool defaultPort = (s == "http" && port == "80") || (s == "https" && port == "443");
    if (!port.empty() && !defaultPort) out += ":" + port;
    return String(out + path.str());
}

// Gathers the decoded query pairs, the body fields when isForm() holds, and every credential. It
// encodes each name and value with encode, then sorts by encoded name and, for equal names, by
// value. A query piece without '=' gets an empty value, so flag is signed as flag=.
String Request::baseStringParameters() const {
    std::vector<std::pair<std::string, std::string>> pairs;
    auto add = [&](const String& name, const String& value) {
        pairs.emplace_back(orNull(encode(name)), orNull(encode(value)));
    };
    if (!query.isNull() && !query.empty()) {
        std::string_view q = query.view();
        for (size_t start = 0;;) {
            size_t amp = q.find('&', start);
            std::string_view piece =
                q.substr(start, amp == std::string_view::npos ? std::string_view::npos : amp - start);
            // "a=1&&b=2" or a trailing "&": servers and form parsers drop the empty piece, so
            // signing it would break the signature.
            if (!piece.empty()) {
                size_t eq = piece.find('=');
                String name(piece.substr(0, eq));
                String value(eq == std::string_view::npos ? std::string_view() : piece.substr(eq + 1));
                add(rt::StringTools::urlDecode(name), rt::StringTools::urlDecode(value));
            }
            if (amp == std::string_view::npos) break;
            start = amp + 1;
        }
    }
    if (isForm())
        for (const auto& [name, value] : dataFields()) add(String(name), String(value));
    for (const auto& [name, value] : credentials->raw()) add(name, textOf(value));
    std::sort(pairs.begin(), pairs.end());
    std::string out;
    for (const auto& [name, value] : pairs) {
        if (!out.empty()) out += '&';
        out += name + "=" + value;
    }
    return String(out);
}

// The parameter string is encoded a second time here, so '=' becomes %3D and a space, already %20,
// becomes %2520.
String Request::baseString() const {
    return String(std::string(post ? "POST" : "GET") + "&" + encode(baseStringURI()).str() + "&" +
                  encode(baseStringParameters()).str());
}

void Request::sign() {
    // The key is the encoded consumer secret and the encoded token secret joined by '&'; with no
    // token it ends in a bare '&'. A token that is not an OAuth 1 token throws.
    String tokenSecret("");
    if (token) {
        auto* v1 = dynamic_cast<OAuth1AccessToken*>(token.get());
        if (!v1) rt::throwError(String("Invalid Cast"));
        if (!v1->secret.isNull()) tokenSecret = v1->secret;
    }
    const String key = String(orNull(encode(consumer->secret.isNull() ? String("") : consumer->secret)) + "&" +
                              encode(tokenSecret).str());
    rt::Hmac hmac(rt::HashAlgorithm::Sha1);
    auto digest = hmac.make(rt::Bytes::ofString(key), rt::Bytes::ofString(baseString()));
    // The signature is added to credentials after the base string is made, so it is written into
    // the header without being part of what it signs.
    credentials->set(String("oauth_signature"), Dynamic(rt::Base64::encode(digest, true)));
}

String Request::composeHeader() const {
    // OAuth 2 sends a bearer token, or an empty header when there is none. OAuth 1 lists every
    // credential as name="value", both encoded, in the map's iteration order.
    if (version == oauthV2()) return token ? String("Bearer " + orNull(token->token)) : String("");
    std::string out = "OAuth ";
    bool first = true;
    for (const auto& [name, value] : credentials->raw()) {
        if (!first) out += ", ";
        first = false;
        out += orNull(encode(name)) + "=\"" + orNull(encode(textOf(value))) + "\"";
    }
    return String(out);
}

String Request::postDataStr() const {
    // A body that is not a form is sent as its text form.
    if (!isForm()) return textOf(data);
    std::string out;
    for (const auto& [name, value] : dataFields()) {
        if (!out.empty()) out += '&';
        out += rt::StringTools::urlEncode(String(name)).str() + "=" + rt::StringTools::urlEncode(String(value)).str();
    }
    return String(out);
}

// Rebuilt from the parts, without the fragment.
String Request::uri() const {
    std::string out = orNull(scheme) + "://" + (authority.isNull() ? std::string() : authority.str()) + path.str();
    if (!query.isNull() && !query.empty()) out += "?" + query.str();
    return String(out);
}

String Request::send() {
    auto http = rt::make<Http>(uri());
    // OAuth 2 without a token sends no Authorization header at all.
    if (version == oauthV1() || (version == oauthV2() && token))
        http->setHeader(String("Authorization"), composeHeader());
    // A null body sends neither a Content-Type nor post data.
    if (!data.isNull()) {
        http->setHeader(String("Content-Type"), contentType);
        http->setPostData(postDataStr());
    }
    // Both are reset, so a reused request reports only this send.
    error_ = String();
    answered_ = false;
    // The callbacks write into shared strings that are read once request returns. On error, the
    // result becomes whatever response data came with it. Any status marks the request as
    // answered, which tells an error response apart from a failure with no response.
    auto result = std::make_shared<String>("");
    auto failure = std::make_shared<String>();
    Http* h = http.get();
    http->onData = Dynamic(rt::makeFunction(1, [result](rt::Args a) {
        *result = textOf(rt::arg(a, 0));
        return Dynamic();
    }));
    http->onError = Dynamic(rt::makeFunction(1, [result, failure, h](rt::Args a) {
        *result = h->responseData.isNull() ? String("") : h->responseData;
        *failure = textOf(rt::arg(a, 0));
        return Dynamic();
    }));
    http->onStatus = Dynamic(rt::makeFunction(1, [this](rt::Args) {
        answered_ = true;
        return Dynamic();
    }));
    http->request(Dynamic(post));
    error_ = *failure;
    return *result;
}

// Exposes the request to scripts; token and data may be null.
RT_REGISTER(Request, "Request", [](rt::ClassBuilder<Request>& b) {
    b.constructor<Dynamic, String, rt::Ref<Consumer>, rt::Ref<AccessToken>, Dynamic, Dynamic, Dynamic>(
         "version, uri, consumer, token, post, data, extra")
        .field<&Request::contentType>("contentType")
        .field<&Request::version>("version")
        .field<&Request::consumer>("consumer")
        .field<&Request::token>("token", rt::nullable)
        .field<&Request::scheme>("scheme")
        .field<&Request::authority>("authority")
        .field<&Request::path>("path")
        .field<&Request::query>("query")
        .field<&Request::fragment>("fragment")
        .field<&Request::post>("post")
        .field<&Request::credentials>("credentials")
        .field<&Request::data>("data", rt::nullable)
        .property<&Request::get_error>("error")
        .method<&Request::sign>("sign")
        .method<&Request::send>("send")
        .method<&Request::uri>("uri")
        .method<&Request::composeHeader>("composeHeader")
        .method<&Request::baseString>("baseString")
        .method<&Request::baseStringURI>("baseStringURI")
        .method<&Request::baseStringParameters>("baseStringParameters")
        .method<&Request::postDataStr>("postDataStr")
        .staticMethod<&Request::encode>("encode(text)")
        .staticMethod<&Request::generateNonce>("generateNonce");
});

}  // namespace kestrin::net::oauth
