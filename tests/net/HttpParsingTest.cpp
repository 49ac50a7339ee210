/*
 * Checks three parsers of the HTTP client against fixed inputs: HttpUrl::parse splits an address
 * into security, host, port and path; HttpResponseHead::parse and endOf read a status line and
 * headers; ChunkDecoder rebuilds a chunked body however the bytes arrive. Each table row or
 * literal pairs an input with its expected result. A rejected input shows up as an empty result
 * from HttpUrl::parse, a thrown rt::Thrown from HttpResponseHead::parse, or Result::Invalid from
 * the decoder.
 */
#include <gtest/gtest.h>

#include "net/ChunkDecoder.hpp"
#include "net/HttpResponseHead.hpp"
#include "net/HttpUrl.hpp"
#include "runtime/core/Error.hpp"

using namespace kestrin::net;
using rt::Dynamic;
using rt::String;

TEST(HttpUrl, SplitsAddresses) {
    // One row holds an address, whether it parses, and the expected parts; the parts are only
    // compared when ok is true.
    struct Case {
        const char* url;
        bool ok;
        bool secure;
        const char* host;
        int port;
        const char* path;
    };
    const Case cases[] = {
        {"http://example.com/a?b=1", true, false, "example.com", 80, "/a?b=1"},
        {"https://example.com", true, true, "example.com", 443, "/"},
        {"example.com/x", true, false, "example.com", 80, "/x"},
        {"host:8080/p", true, false, "host", 8080, "/p"},
        {"https://h.io:8443", true, true, "h.io", 8443, "/"},
        {"ftp://files", true, false, "ftp", 80, "://files"},
        {"http://h/a b", true, false, "h", 80, "/a%20b"},
        {"http://h/a\tb\x01\x7f", true, false, "h", 80, "/a%09b%01%7F"},
        {"", false, false, "", 0, ""},
        {"/path", false, false, "", 0, ""},
        {"http://h/\r\nX: y", false, false, "", 0, ""},
        {"http://h/a\n", true, false, "h", 80, "/a"},
        {"http://h/a\n\n", false, false, "", 0, ""},
        {"http://h/a\r\n", false, false, "", 0, ""},
        {"http://h:0/", false, false, "", 0, ""},
        {"http://h:70000/", false, false, "", 0, ""},
    };
    for (const Case& c : cases) {
        auto u = HttpUrl::parse(String(c.url));
        // ASSERT stops at a wrong outcome, so the later fields are never read from an empty
        // result.
        ASSERT_EQ(bool(u), c.ok) << c.url;
        if (!u) continue;
        EXPECT_EQ(u->secure, c.secure) << c.url;
        EXPECT_EQ(u->host.str(), c.host) << c.url;
        EXPECT_EQ(u->port, c.port) << c.url;
        EXPECT_EQ(u->path.str(), c.path) << c.url;
    }
    // The explicit length 12 keeps the embedded NUL inside the view; a C string would end at it.
    EXPECT_FALSE(HttpUrl::parse(String(std::string_view("http://h/a\0b", 12)))) << "NUL inside";
}

TEST(HttpResponseHead, StatusHeadersAndFraming) {
    // Values lose surrounding spaces and split only at the first colon, so "X-A: a: b " gives "a:
    // b". A line with no colon becomes a header with an empty value.
    auto h = HttpResponseHead::parse("HTTP/1.1 206 Partial\r\nContent-Length: 12\r\nX-A: a: b \r\nNoValue\r\n\r\n");
    EXPECT_EQ(h.status, 206);
    EXPECT_EQ(h.contentLength, 12);
    EXPECT_FALSE(h.chunked);
    EXPECT_EQ(h.headers->get(String("X-A")), Dynamic("a: b"));
    EXPECT_EQ(h.headers->get(String("NoValue")), Dynamic(""));
    // Header name and value match regardless of case, but a list such as "gzip, chunked" does not
    // count as chunked.
    EXPECT_TRUE(HttpResponseHead::parse("HTTP/1.1 200 OK\r\ntransfer-encoding: Chunked\r\n\r\n").chunked);
    EXPECT_FALSE(HttpResponseHead::parse("HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\n\r\n").chunked);
    // A missing, zero, negative, hexadecimal or oversized status, a status with trailing letters,
    // and a line not starting like a status line all throw.
    for (const char* bad :
         {"HTTP/1.1 OK\r\n\r\n", "HTTP/1.1 0 Zero\r\n\r\n", "garbage\r\n\r\n",
          "HTTP/1.1 99999999999999999999 OK\r\n\r\n", "HTTP/1.1 4294967496 OK\r\n\r\n", "HTTP/1.1 -200 OK\r\n\r\n",
          "HTTP/1.1 4294967496abc OK\r\n\r\n", "HTTP/1.1 0x1000000C8 OK\r\n\r\n"})
        EXPECT_THROW(HttpResponseHead::parse(bad), rt::Thrown) << bad;
    // endOf gives the offset just past the blank line: 15 bytes of status line plus 4 for CR LF CR
    // LF is 19. It gives 0 while the head is still incomplete.
    EXPECT_EQ(HttpResponseHead::endOf("HTTP/1.1 200 OK\r\n\r\nbody"), 19u);
    EXPECT_EQ(HttpResponseHead::endOf("HTTP/1.1 200 OK\r\n"), 0u);
}

namespace {

// Decodes `wire` fed in pieces of `step` bytes (0: whole).
std::pair<ChunkDecoder::Result, std::string> decode(const std::string& wire, size_t step) {
    ChunkDecoder d;
    std::string out;
    // The sink gets every payload byte in order, and nothing from size lines or extensions.
    auto sink = [&](const uint8_t* p, size_t n) { out.append(reinterpret_cast<const char*>(p), n); };
    ChunkDecoder::Result r = ChunkDecoder::Result::More;
    // Feeding stops as soon as the decoder answers End or Invalid. Step 0 sends the whole wire at
    // once, and the last piece may be shorter than step.
    for (size_t at = 0; at < wire.size() && r == ChunkDecoder::Result::More; at += step ? step : wire.size())
        r = d.feed(std::string_view(wire).substr(at, step ? step : wire.size()), sink);
    return {r, out};
}

}  // namespace

TEST(ChunkDecoder, DecodesHoweverTheBytesAreSplit) {
    // The wire has a 5-byte chunk, a 0x1A = 26-byte chunk whose ";name=v" extension must be
    // skipped, then the zero-size last chunk and the empty trailer line.
    const std::string wire = "5\r\nhello\r\n1A;name=v\r\nabcdefghijklmnopqrstuvwxyz\r\n0\r\n\r\n";
    // Small steps cut through size digits, CR LF pairs and payload, so the decoder must keep
    // partial state between feeds.
    for (size_t step : {size_t(0), size_t(1), size_t(2), size_t(3), size_t(7)}) {
        auto [r, out] = decode(wire, step);
        EXPECT_EQ(r, ChunkDecoder::Result::End) << step;
        EXPECT_EQ(out, "helloabcdefghijklmnopqrstuvwxyz") << step;
    }
    // A cut-off chunk is neither End nor Invalid: More asks for more bytes.
    EXPECT_EQ(decode("5\r\nhel", 0).first, ChunkDecoder::Result::More);
    // Rejected here: non-hex sizes, junk after the size, over-large sizes, and a size line ended
    // by a bare LF.
    for (const char* bad : {"zz\r\n", "5x\r\nhello", "80000000\r\n", "FFFFFFFFFFFF\r\n", "5\n"})
        EXPECT_EQ(decode(bad, 0).first, ChunkDecoder::Result::Invalid) << bad;
    // Size lines have a length cap, so 2000 digits without a line end give Invalid instead of
    // More.
    EXPECT_EQ(decode(std::string(2000, '1'), 0).first, ChunkDecoder::Result::Invalid) << "a size line never ends";
    // The 1100-byte extension pushes the size line past the cap. It is rejected whole and in
    // 7-byte pieces, so the cap counts across feeds.
    const std::string longExtension = "3;" + std::string(1100, 'e') + "\r\nabc\r\n0\r\n\r\n";
    for (size_t step : {size_t(0), size_t(7)})
        EXPECT_EQ(decode(longExtension, step).first, ChunkDecoder::Result::Invalid)
            << "an over-long size line, in pieces of " << step;
}
