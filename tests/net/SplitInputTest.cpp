// The server's request cutting and the client's response reading see bytes however the network
// splits them: every input here is fed whole, byte by byte and in odd pieces, and must give the
// same result each way.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>

#include "net/BaseWebServer.hpp"
#include "net/Http.hpp"
#include "runtime/io/IoError.hpp"

using namespace kestrin::net;
using rt::Dynamic;
using rt::Ref;
using rt::String;

namespace {

// `wire` cut into pieces whose sizes repeat `pattern` (empty: one piece).
std::vector<std::string> cut(const std::string& wire, const std::vector<size_t>& pattern) {
    // Each piece is taken at the running offset, and the offset moves by the piece's real length,
    // so the last piece may be short. For example, "abcdefgh" with {1, 2, 3, 7} gives "a", "bc",
    // "def" and "gh".
    if (pattern.empty()) return {wire};
    std::vector<std::string> pieces;
    for (size_t at = 0, i = 0; at < wire.size(); at += pieces.back().size(), ++i)
        pieces.push_back(wire.substr(at, pattern[i % pattern.size()]));
    return pieces;
}

// The whole input, fixed sizes from one byte up, and the same mix of sizes rising and falling, so
// piece boundaries fall at many different places in each input.
const std::vector<std::vector<size_t>> kSplits = {{}, {1}, {2}, {3}, {7}, {1, 2, 3, 7}, {7, 3, 2, 1}};

// Names a split for failure messages: {1, 2, 3, 7} becomes "pieces 1 2 3 7".
std::string splitName(const std::vector<size_t>& pattern) {
    if (pattern.empty()) return "whole";
    std::string name = "pieces";
    for (size_t n : pattern) name += " " + std::to_string(n);
    return name;
}

std::string fields(const char* label, const rt::StringMap& map) {
    // Entries are sorted by key so the text does not depend on the map's order. Null values print
    // as "null", and an empty map prints nothing, so absent sections drop out of the description.
    std::map<std::string, std::string> sorted;
    for (const auto& [k, v] : map.raw()) sorted[k.str()] = v.isNull() ? "null" : rt::toString(v).str();
    if (sorted.empty()) return "";
    std::string out = std::string(" ") + label + "{";
    // A comma follows every entry except the one with the last key.
    for (const auto& [k, v] : sorted) out += k + "=" + v + (k == sorted.rbegin()->first ? "" : ",");
    return out + "}";
}

// One message of the framing as text: "GET url params{..} headers{..} posts{..}" or "refused 400".
std::string describe(const Dynamic& msg) {
    // A refusal is checked first; anything else that is not a request prints "nothing".
    if (auto* refused = msg.as<RequestRefusal>()) return "refused " + std::to_string(refused->code);
    auto* r = msg.as<HTTPRequest>();
    if (!r) return "nothing";
    return std::string(r->method == httpPost() ? "POST " : "GET ") + r->url.str() + fields("params", *r->params) +
           fields("headers", *r->headers) + fields("posts", *r->posts);
}

// What the server makes of a connection's pieces, read into a buffer of `limit` bytes as its socket
// threads do: the messages in order, then "| left N" (bytes held for the next request), or
// "| overflow" once a full buffer holds no request. Nothing counts after a refusal, which closes
// the connection.
std::string frame(const std::vector<std::string>& pieces, int limit = 512) {
    // Port 0 and a fresh, unconnected socket are enough, since here the server is used only
    // through takeMessages and its maxBufferSize.
    auto server = rt::make<BaseWebServer>(String("127.0.0.1"), 0);
    server->maxBufferSize = limit;
    const Dynamic client(rt::make<BaseWebServerClient>(rt::make<rt::Socket>()));
    auto buf = rt::make<rt::Bytes>(size_t(limit));
    // held counts the bytes kept in buf for a later request. Each piece is copied right after
    // them, so the harness relies on takeMessages leaving what it keeps at the front of buf.
    int held = 0;
    std::string out;
    bool closed = false;
    for (std::string_view piece : pieces) {
        while (!piece.empty() && !closed) {
            // A full buffer from which takeMessages kept every byte can never take more, just as a
            // server whose buffer stays full could not.
            if (held == limit) return out + "| overflow";
            // Only what fits is copied; the rest of the piece is handled on the next pass of this
            // loop, after takeMessages has freed room.
            const size_t n = std::min(piece.size(), size_t(limit - held));
            std::memcpy(buf->data() + held, piece.data(), n);
            piece.remove_prefix(n);
            // takeMessages returns the number of bytes it still holds, and the next pass builds on
            // that count.
            held = server->takeMessages(client, *buf, held + int(n), [&](const Dynamic& msg) {
                // Messages after a refusal in the same call are ignored, since the connection
                // would already be closed.
                if (closed) return;
                out += describe(msg) + "; ";
                closed = msg.as<RequestRefusal>() != nullptr;
            });
        }
    }
    return closed ? out : out + "| left " + std::to_string(held);
}

struct Case {
    const char* name;
    std::string wire;
    std::string expected;
};

}  // namespace

TEST(SplitInput, ServerCutsTheSameRequestsHoweverTheyArrive) {
    // The "left" counts are the bytes still held: "GET /3 HT" is 9; the unfinished POST is a
    // 40-byte head plus "abc", giving 43; the unfinished GET is 16 + 9 + 1 = 26. Content-Length
    // 472 and 471 each follow a 41-byte head, which gives 513 bytes (one over the 512 limit) and
    // exactly 512.
    const Case cases[] = {
        {"one request", "GET /a/b?x=1&y HTTP/1.1\r\nHost: h:1\r\nX-Two: a b\r\n\r\n",
         "GET a/b params{x=1,y=null} headers{Host=h:1,X-Two=a b}; | left 0"},
        {"bare line feeds", "GET /lf HTTP/1.1\nHost: h\n\n", "GET lf headers{Host=h}; | left 0"},
        {"line feed then CR LF", "GET /mix HTTP/1.1\r\nHost: h\n\r\n", "GET mix headers{Host=h}; | left 0"},
        {"pipelined, the third unfinished", "GET /1 HTTP/1.1\r\n\r\nGET /2 HTTP/1.1\r\nA: b\r\n\r\nGET /3 HT",
         "GET 1; GET 2 headers{A=b}; | left 9"},
        {"POST body holding a blank line, then a GET",
         "POST /f HTTP/1.1\r\nContent-Length: 10\r\n\r\na=1\r\n\r\nb=2GET /n HTTP/1.1\r\n\r\n",
         "POST f headers{Content-Length=10} posts{a=1}; GET n; | left 0"},
        {"POST form body", "POST /f?q=2 HTTP/1.1\r\nContent-Length: 7\r\n\r\na=1&b=2",
         "POST f params{q=2} headers{Content-Length=7} posts{a=1,b=2}; | left 0"},
        {"POST body still due", "POST /f HTTP/1.1\r\nContent-Length: 10\r\n\r\nabc", "| left 43"},
        {"head still due", "GET / HTTP/1.1\r\nHost: h\r\n\r", "| left 26"},
        {"empty request line", "\r\n\r\nGET / HTTP/1.1\r\n\r\n", "refused 400; "},
        {"unknown method, then a good request", "BREW / HTTP/1.1\r\n\r\nGET / HTTP/1.1\r\n\r\n", "refused 400; "},
        {"header without a colon", "GET /x HTTP/1.1\r\nNoColon\r\n\r\n", "refused 400; "},
        {"good request, then a bad one", "GET /ok HTTP/1.1\r\n\r\nGET /x HTTP/1.0\r\n\r\n", "GET ok; refused 400; "},
        {"chunked upload", "POST /u HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n",
         "refused 411; "},
        {"length not a number", "POST /u HTTP/1.1\r\nContent-Length: 1x\r\n\r\n", "refused 400; "},
        {"length over the buffer", "POST /u HTTP/1.1\r\nContent-Length: 513\r\n\r\n", "refused 413; "},
        {"head and body over the buffer", "POST /u HTTP/1.1\r\nContent-Length: 472\r\n\r\n", "refused 413; "},
        {"head over the buffer", "GET / HTTP/1.1\r\nX: " + std::string(600, 'a') + "\r\n\r\n", "refused 431; "},
        {"body filling the buffer exactly", "POST /b HTTP/1.1\r\nContent-Length: 471\r\n\r\n" + std::string(471, 'z'),
         "POST b headers{Content-Length=471} posts{" + std::string(471, 'z') + "=null}; | left 0"},
    };
    for (const Case& c : cases)
        for (const auto& split : kSplits)
            EXPECT_EQ(frame(cut(c.wire, split)), c.expected) << c.name << ", " << splitName(split);
}

namespace {

// A connection whose peer sends the given pieces, one per read at most, then closes.
class PieceSocket : public rt::Socket {
public:
    // The pieces are copied into a deque so the front one can be consumed and dropped as reads go
    // on.
    explicit PieceSocket(std::vector<std::string> pieces) : pieces_(pieces.begin(), pieces.end()) {}
    void connect(const Dynamic&, int) override {}
    // Writes report full success and go nowhere; only the scripted reply matters.
    int send(const uint8_t*, int length) override { return length; }
    // Each read returns at most the front piece, cut to length if need be. Empty pieces are
    // skipped, and once none remain it throws end of stream, which stands for the peer closing.
    int receive(uint8_t* buffer, int length) override {
        while (!pieces_.empty() && pieces_.front().empty()) pieces_.pop_front();
        if (pieces_.empty()) rt::io::throwEof();
        std::string& next = pieces_.front();
        const size_t n = std::min(next.size(), size_t(length));
        std::memcpy(buffer, next.data(), n);
        // Erasing the consumed part lets a piece larger than the reader's buffer arrive over
        // several reads.
        next.erase(0, n);
        return int(n);
    }

private:
    std::deque<std::string> pieces_;
};

// The client's result for a response arriving in these pieces: "<status> <body>", then
// " error: <message>" when the exchange failed.
std::string fetch(const std::vector<std::string>& pieces) {
    // out starts as the status from onStatus and has " error: ..." appended by onError. A response
    // with no status leaves it empty, which is why some results start with a blank, such as "
    // error: Eof".
    auto http = rt::make<Http>(String("http://peer/p"));
    http->noShutdown = true;
    std::string out;
    http->onStatus = Dynamic(rt::makeFunction(1, [&](rt::Args a) {
        out = std::to_string(rt::arg(a, 0).asInt());
        return Dynamic();
    }));
    http->onError = Dynamic(rt::makeFunction(1, [&](rt::Args a) {
        out += " error: " + rt::toString(rt::arg(a, 0)).str();
        return Dynamic();
    }));
    auto body = rt::make<rt::BytesOutput>();
    auto sock = rt::make<PieceSocket>(pieces);
    http->customRequest(false, body, sock, String());
    // The body is appended after any error text, so in "200 error: Transfer aborted abc" the "abc"
    // is the body received before the close.
    std::string got(body->getBytes()->view());
    return out + (got.empty() ? "" : " " + got);
}

}  // namespace

TEST(SplitInput, ClientReadsTheSameResponseHoweverItArrives) {
    const std::string ok = "HTTP/1.1 200 OK\r\n";
    const std::string chunked = ok + "Transfer-Encoding: chunked\r\n\r\n";
    // Chunk sizes are hexadecimal: "1A  " with trailing blanks is 26, matching the alphabet, and
    // "80000000" is 2147483648, one past 2^31 - 1, so it is refused. With Content-Length 2, the
    // "NOT" after "ok" is never read into the body.
    const Case cases[] = {
        {"length-delimited", ok + "Content-Length: 5\r\n\r\nhello", "200 hello"},
        {"length-delimited, extra bytes ignored", ok + "Content-Length: 2\r\n\r\nokNOT", "200 ok"},
        {"until the peer closes", ok + "Server: x\r\n\r\nall of it\r\n\r\n", "200 all of it\r\n\r\n"},
        {"chunked with an extension and blanks",
         chunked + "5\r\nhello\r\n1;name=v\r\n!\r\n1A  \r\nabcdefghijklmnopqrstuvwxyz\r\n0\r\n\r\n",
         "200 hello!abcdefghijklmnopqrstuvwxyz"},
        {"chunk data holding CR LF", chunked + "4\r\n\r\n\r\n\r\n0\r\n\r\n", "200 \r\n\r\n"},
        {"interim answers skipped",
         "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 103 Early Hints\r\nLink: </a>\r\n\r\n" + ok +
             "Content-Length: 2\r\n\r\nok",
         "200 ok"},
        {"error status with a body", "HTTP/1.1 404 Not Found\r\nContent-Length: 4\r\n\r\ngone",
         "404 error: Http Error #404 gone"},
        {"size line not hexadecimal", chunked + "zz\r\n", "200 error: Invalid chunk"},
        {"chunk over 2^31 - 1", chunked + "80000000\r\n", "200 error: Invalid chunk"},
        {"size line without CR", chunked + "5\nhello", "200 error: Invalid chunk"},
        {"peer closes mid-body", ok + "Content-Length: 10\r\n\r\nabc", "200 error: Transfer aborted abc"},
        {"peer closes mid-chunk", chunked + "8\r\nabc", "200 error: Transfer aborted abc"},
        {"peer closes inside the head", ok + "Content-Len", " error: Eof"},
        {"no status", "HTTP/1.1 OK\r\n\r\n", " error: Response status error"},
        {"head over 64 KiB", ok + "X: " + std::string(Http::kMaxHeadBytes, 'a') + "\r\n\r\n",
         " error: Response head too large"},
    };
    for (const Case& c : cases)
        for (const auto& split : kSplits)
            EXPECT_EQ(fetch(cut(c.wire, split)), c.expected) << c.name << ", " << splitName(split);
}
