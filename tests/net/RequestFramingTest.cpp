// Request smuggling shapes: wherever the end of a body could be read two ways, the server
// answers 400 and closes, so no hidden second request ever runs. The client refuses lengths it
// cannot trust in the same way.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "LoopbackHttp.hpp"
#include "ServedFolder.hpp"
#include "net/HttpResponseHead.hpp"
#include "support/ThrownText.hpp"

using nettest::ServedFolder;

namespace {

// Every request asks for /a.txt and hides "GET /secret.txt" where one reading of its framing
// would find a second request.
const std::string kHidden = "GET /secret.txt HTTP/1.1\r\nHost: x\r\n\r\n";

struct Shape {
    const char* name;
    std::string head;  // header lines after the request line
    std::string body;
};

}  // namespace

TEST(RequestFraming, AmbiguousBodiesAreRefusedAndTheConnectionClosed) {
    ServedFolder site([](std::filesystem::path& dir) {
        ServedFolder::write(dir / "a.txt", "a");
        ServedFolder::write(dir / "secret.txt", "secret");
    });
    const std::string hiddenLength = std::to_string(kHidden.size());
    const Shape shapes[] = {
        {"two lengths that differ", "Content-Length: 0\r\nContent-Length: " + hiddenLength + "\r\n", kHidden},
        {"two lengths, the longer first", "Content-Length: " + hiddenLength + "\r\nContent-Length: 0\r\n", kHidden},
        {"lengths in another case", "content-length: 0\r\nCONTENT-LENGTH: " + hiddenLength + "\r\n", kHidden},
        {"a length behind a digit", "Content-Length: 0\r\nX1Content-Length: " + hiddenLength + "\r\n", kHidden},
        {"coding and length", "Transfer-Encoding: chunked\r\nContent-Length: 4\r\n", "0\r\n\r\n" + kHidden},
        {"length and coding", "Content-Length: 4\r\nTransfer-Encoding: chunked\r\n", "0\r\n\r\n" + kHidden},
        {"a list of lengths", "Content-Length: 0, " + hiddenLength + "\r\n", kHidden},
        {"a negative length", "Content-Length: -1\r\n", kHidden},
        {"a signed length", "Content-Length: +0\r\n", kHidden},
        {"a blank before the colon", "Content-Length : " + hiddenLength + "\r\n", kHidden},
        // A length the parser would find inside another line, where a peer in front reads none.
        {"a length behind a blank", "X Content-Length: " + hiddenLength + "\r\n", kHidden},
        {"a length behind a NUL", std::string("X\0", 2) + "Content-Length: " + hiddenLength + "\r\n", kHidden},
        {"a folded length", "X: y\r\n Content-Length: " + hiddenLength + "\r\n", kHidden},
    };
    for (const Shape& s : shapes) {
        int fd = nettest::connectLoopback(site.port);
        nettest::sendAll(fd, "POST /a.txt HTTP/1.1\r\nHost: x\r\n" + s.head + "\r\n" + s.body);
        nettest::Answer a = nettest::readAnswer(fd, 3, true);
        EXPECT_EQ(a.status, 400) << s.name << "\n" << a.head;
        EXPECT_NE(a.head.find("Connection: close\r\n"), std::string::npos) << s.name;
        EXPECT_TRUE(a.closed) << s.name << ": nothing after it is read";
        ::close(fd);
    }
    // The same length twice is one length: served, and the connection stays open.
    int fd = nettest::connectLoopback(site.port);
    nettest::sendAll(fd,
                     "POST /a.txt HTTP/1.1\r\nHost: x\r\nContent-Length: 3\r\nContent-Length: 3\r\n\r\nk=v" + kHidden);
    std::string both;  // the two answers may come in one read
    char buf[4096];
    for (int i = 0; i < 60 && both.find("secret") == std::string::npos; ++i) {
        pollfd p{fd, POLLIN, 0};
        ssize_t n = ::poll(&p, 1, 50) > 0 ? ::recv(fd, buf, sizeof buf, 0) : 0;
        if (n > 0) both.append(buf, size_t(n));
    }
    const size_t first = both.find("\r\n\r\na"), second = both.find("\r\n\r\nsecret");
    EXPECT_NE(first, std::string::npos) << both;
    EXPECT_NE(second, std::string::npos) << both << "\nthe next request is the one after the body";
    EXPECT_LT(first, second);
    ::close(fd);
}

TEST(RequestFraming, TheClientRefusesLengthsItCannotTrust) {
    using kestrin::net::HttpResponseHead;
    struct Case {
        const char* head;
        const char* error;  // nullptr: accepted
    };
    const Case cases[] = {
        {"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n", nullptr},
        {"HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: 5\r\n\r\n", nullptr},
        {"HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: 6\r\n\r\n", "Conflicting Content-Length"},
        {"HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\n", "Invalid Content-Length"},
        {"HTTP/1.1 200 OK\r\nContent-Length: 5x\r\n\r\n", "Invalid Content-Length"},
        {"HTTP/1.1 200 OK\r\nContent-Length: \r\n\r\n", "Invalid Content-Length"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(thrownText([&] { HttpResponseHead::parse(c.head); }), c.error ? c.error : "<nothing thrown>")
            << c.head;
    }
    EXPECT_EQ(*HttpResponseHead::parse("HTTP/1.1 200 OK\r\ncontent-length: 7\r\n\r\n").contentLength, 7);
}
