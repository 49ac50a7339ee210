// The page server against clients no browser would be: an address of a megabyte, a method it
// does not serve on a large file, byte ranges that overlap or cannot be. Each gets a plain
// answer at once, and the server goes on serving everyone else.
#include <gtest/gtest.h>

#include <unistd.h>

#include <thread>

#include "LoopbackHttp.hpp"
#include "ServedFolder.hpp"

using nettest::ServedFolder;

TEST(HostileClients, OddRequestsGetAPlainAnswerAndTheServerGoesOn) {
    ServedFolder site([](std::filesystem::path& dir) {
        ServedFolder::write(dir / "a.txt", "abc");
        ServedFolder::sparse(dir / "large.bin", size_t(512) << 20);
    });
    std::string overlapping = "bytes=0-1";
    for (int i = 0; i < 2000; ++i) overlapping += ",0-1";
    struct Case {
        const char* what;
        std::string request;
        int status;
        bool closed;
        std::string body;  // compared when not empty
    };
    const Case cases[] = {
        {"an address of a megabyte", "GET /" + std::string(1 << 20, 'a') + " HTTP/1.1\r\nHost: x\r\n\r\n", 414, true,
         ""},
        {"an address of a megabyte of slashes", "GET /" + std::string(1 << 20, '/') + " HTTP/1.1\r\n\r\n", 414, true,
         ""},
        {"a head of a large file", "HEAD /large.bin HTTP/1.1\r\nHost: x\r\n\r\n", 400, true, ""},
        // Ranges are not served: the whole file is the answer, whatever they ask.
        {"ranges that overlap 2000 times", "GET /a.txt HTTP/1.1\r\nRange: " + overlapping + "\r\n\r\n", 200, false,
         "abc"},
        {"a range past any length", "GET /a.txt HTTP/1.1\r\nRange: bytes=99999999999999999999-\r\n\r\n", 200, false,
         "abc"},
        {"a range backwards", "GET /a.txt HTTP/1.1\r\nRange: bytes=5-1\r\n\r\n", 200, false, "abc"},
    };
    for (const Case& k : cases) {
        int fd = nettest::connectLoopback(site.port);
        // The server answers before it has read all of a long request; send it while reading.
        std::thread sender([fd, &k] { nettest::sendAll(fd, k.request); });
        nettest::Answer a = nettest::readAnswer(fd, 3, k.closed);
        ::shutdown(fd, SHUT_RDWR);
        sender.join();
        ::close(fd);
        EXPECT_EQ(a.status, k.status) << k.what << "\n" << a.head;
        EXPECT_EQ(a.closed, k.closed) << k.what;
        if (!k.body.empty()) {
            EXPECT_EQ(a.body, k.body) << k.what;
        }
        EXPECT_LT(a.body.size(), 4096u) << k.what << ": no file after a refusal";
        EXPECT_EQ(nettest::probe(site.port, "/a.txt", 2).status, 200) << "after " << k.what;
    }
}
