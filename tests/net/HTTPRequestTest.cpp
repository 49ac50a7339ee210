/*
 * Feeds raw request text to HTTPRequest::read and checks what the parser fills in or throws. It
 * covers the request line split into method, version, url and query params, header lines,
 * urlencoded and multipart POST bodies, and the HTTPError 400 or end-of-input value raised for
 * text it will not take. The helpers wrap each text in rt::Bytes, turn a thrown rt::Thrown into
 * its value, and print a value for failure messages.
 */
#include <gtest/gtest.h>

#include "net/HTTPRequest.hpp"
#include "runtime/io/IoError.hpp"

using namespace kestrin::net;
using rt::Dynamic;
using rt::String;

namespace {

// Reads from offset 0 over the full byte length, so each test text is one whole request.
rt::Ref<HTTPRequest> parse(const std::string& text) {
    auto bytes = rt::make<rt::Bytes>(text.data(), text.size());
    return HTTPRequest::read(bytes, 0, bytes->length());
}

// The thrown value of parsing `text`, null when it parses.
Dynamic failure(const std::string& text) {
    try {
        parse(text);
    } catch (const rt::Thrown& t) {
        return t.value();
    }
    return Dynamic();
}

std::string show(const Dynamic& v) { return v.isNull() ? "<null>" : rt::toString(v).str(); }

}  // namespace

TEST(HTTPRequest, RequestLineAndTarget) {
    auto r = parse("GET / HTTP/1.1\r\n\r\n");
    // The leading slash is dropped from the target, so '/' leaves both ourl and url empty.
    EXPECT_EQ(r->ourl, String(""));
    EXPECT_EQ(r->url, String(""));
    EXPECT_EQ(r->version, String("1.1"));
    EXPECT_EQ(r->method, httpGet());
    EXPECT_TRUE(r->headers->raw().empty() && r->params->raw().empty() && r->posts->raw().empty());

    // Bare LF line ends are accepted too. '=3' has no key and '&&' is an empty segment, so neither
    // is kept. 'y' has no '=' and is kept with a null value, and ' z ' is found as 'z', which
    // leaves 3 params: x, y and z.
    r = parse("GET /a/b.html?x=1&y&=3&& z =4 HTTP/1.1\n\n");
    EXPECT_EQ(r->ourl, String("a/b.html?x=1&y&=3&& z =4"));
    EXPECT_EQ(r->url, String("a/b.html"));
    EXPECT_EQ(r->params->get(String("x")), Dynamic("1"));
    EXPECT_TRUE(r->params->exists(String("y")) && r->params->get(String("y")).isNull());
    EXPECT_EQ(r->params->get(String("z")), Dynamic("4"));
    EXPECT_EQ(r->params->raw().size(), 3u);

    struct Case {
        const char* line;
        const char* url;
        const char* key;
        const char* value;
    };
    // A value keeps a later '?' ('c?d') but stops at a second '=' ('v'), and '%20' and '+' stay
    // undecoded. Text before the method is skipped, and the url runs up to the last version token.
    const Case cases[] = {
        {"GET /a?b=c?d HTTP/1.1", "a", "b", "c?d"},
        {"GET /a?k=v=w HTTP/1.1", "a", "k", "v"},
        {"GET /a?q=a%20b+c HTTP/1.1", "a", "q", "a%20b+c"},
        {"junk GET /t HTTP/1.1", "t", nullptr, nullptr},
        {"GET /t HTTP/1.10", "t", nullptr, nullptr},
        {"GET /a HTTP/1.1 HTTP/1.1", "a HTTP/1.1", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        auto req = parse(std::string(c.line) + "\r\n\r\n");
        EXPECT_EQ(req->url, String(c.url)) << c.line;
        if (c.key) {
            EXPECT_EQ(req->params->get(String(c.key)), Dynamic(c.value)) << c.line;
        }
    }
}

TEST(HTTPRequest, RefusedWith400) {
    // Each of these is expected to throw HTTPError 400: other methods, lowercase GET, version 1.0,
    // no version, a target without a slash, an empty request, a non-ASCII byte in the target, no
    // space after a colon, an empty header value, and a digit in a header name.
    const char* refused[] = {
        "HEAD / HTTP/1.1\r\n\r\n",
        "PUT / HTTP/1.1\r\n\r\n",
        "get / HTTP/1.1\r\n\r\n",
        "GET / HTTP/1.0\r\n\r\n",
        "GET /\r\n\r\n",
        "GET a HTTP/1.1\r\n\r\n",
        "\r\n\r\n",
        "GET /\xff HTTP/1.1\r\n\r\n",
        "GET / HTTP/1.1\r\nHost:x\r\n\r\n",
        "GET / HTTP/1.1\r\nHost: \r\n\r\n",
        "GET / HTTP/1.1\r\nX1: v\r\n\r\n",
    };
    for (const char* text : refused) {
        Dynamic e = failure(text);
        ASSERT_TRUE(e.as<HTTPError>()) << text << " gave " << show(e);
        EXPECT_EQ(e.as<HTTPError>()->code, 400);
        EXPECT_EQ(show(e), "HTTPError 400");
    }
}

TEST(HTTPRequest, HeaderLines) {
    // A name is the run of letters and hyphens right before a colon: 'X2y-Name' yields 'y-Name',
    // and 'ab1: x cd: y' yields 'cd'. One space after the colon is dropped, a repeated name keeps
    // its last value, and later colons stay in the value.
    auto r = parse(
        "GET / HTTP/1.1\r\nHost: example:8080\r\nX2y-Name: a\r\nab1: x cd: y\r\nTwo:  spaced\r\nRep: 1\r\nRep: 2\r\n"
        "Case-Kept: v: w\r\n\r\n");
    auto h = r->headers;
    EXPECT_EQ(h->get(String("Host")), Dynamic("example:8080"));
    EXPECT_EQ(h->get(String("y-Name")), Dynamic("a")) << "the run of letters and hyphens before the colon";
    EXPECT_EQ(h->get(String("cd")), Dynamic("y")) << "a later run qualifies";
    EXPECT_EQ(h->get(String("Two")), Dynamic(" spaced"));
    EXPECT_EQ(h->get(String("Rep")), Dynamic("2"));
    EXPECT_EQ(h->get(String("Case-Kept")), Dynamic("v: w"));
}

TEST(HTTPRequest, PostBodyLineAndEndOfInput) {
    // Content-Length 7 covers exactly 'a=1&b=2', so the '\nc=3' after it is never parsed.
    auto r = parse("POST /f HTTP/1.1\r\nContent-Length: 7\r\n\r\na=1&b=2\nc=3");
    EXPECT_EQ(r->method, httpPost());
    EXPECT_EQ(r->posts->get(String("a")), Dynamic("1"));
    EXPECT_EQ(r->posts->get(String("b")), Dynamic("2"));
    EXPECT_FALSE(r->posts->exists(String("c")));
    EXPECT_TRUE(parse("POST /f HTTP/1.1\r\n\r\n")->posts->raw().empty());
    EXPECT_TRUE(parse("GET /f HTTP/1.1\r\n\r\na=1")->posts->raw().empty()) << "a GET body is never read";

    // A head without its closing empty line, or no input at all, throws an end-of-input value, not
    // an HTTPError.
    EXPECT_TRUE(rt::io::isEof(failure("GET / HTTP/1.1\r\nHost: x\r\n"))) << "no empty line yet";
    EXPECT_TRUE(rt::io::isEof(failure("")));
    auto bytes = rt::make<rt::Bytes>(size_t(4));
    // Offset 2 plus length 5 runs past the 4-byte buffer, so read throws.
    EXPECT_THROW(HTTPRequest::read(bytes, 2, 5), rt::Thrown);
}

TEST(HTTPRequest, MultipartFormsFillTheFormPartByPart) {
    const std::string body =
        "--XyZ\r\nContent-Disposition: form-data; name=\"title\"\r\n\r\nTwo words & more\r\n"
        "--XyZ\r\nContent-Disposition: form-data; name=\"upload\"; filename=\"n\xC3\xB8te 1.txt\"\r\n"
        "Content-Type: text/plain\r\n\r\nline one\r\nline two\r\n"
        "--XyZ\r\nContent-Disposition: form-data; name=\"empty\"\r\n\r\n\r\n"
        "--XyZ--\r\n";
    // The Content-Length is computed from the body string. The file name is stored under
    // 'upload.filename', which makes 4 entries with the three fields.
    auto r = parse("POST /p.lua HTTP/1.1\r\nContent-Type: multipart/form-data; boundary=XyZ\r\nContent-Length: " +
                   std::to_string(body.size()) + "\r\n\r\n" + body);
    EXPECT_EQ(show(r->posts->get(String("title"))), "Two words & more");
    EXPECT_EQ(show(r->posts->get(String("upload"))), "line one\r\nline two") << "a file part keeps its line breaks";
    EXPECT_EQ(show(r->posts->get(String("upload.filename"))), "n\xC3\xB8te 1.txt");
    EXPECT_EQ(show(r->posts->get(String("empty"))), "");
    EXPECT_EQ(r->posts->raw().size(), 4u);

    // The boundary is quoted and no length is given. The body stops inside part 'b', so only the
    // whole part 'a' is kept.
    auto cut = parse(
        "POST /p.lua HTTP/1.1\r\nContent-Type: multipart/form-data; boundary=\"XyZ\"\r\n\r\n"
        "--XyZ\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1\r\n--XyZ\r\nContent-Disposition: form-data; "
        "name=\"b\"");
    EXPECT_EQ(show(cut->posts->get(String("a"))), "1") << "a body cut short keeps its whole parts";
    EXPECT_EQ(cut->posts->raw().size(), 1u);
}
