// Files are answered on the socket thread that read their request, so a page holding the worker
// delays no other connection's files; on the connection of the page itself, the answers still
// come in the order of the requests. ServedFile opens only what stays below the root.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "LoopbackHttp.hpp"
#include "ServedFolder.hpp"
#include "net/ServedFile.hpp"
#include "net/WebServerClient.hpp"

using kestrin::net::ServedFile;
using kestrin::net::WebServerClient;
using nettest::ServedFolder;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// A page runner that holds the worker until released, then answers "page-body".
class HeldPage {
public:
    // The page runner is static on WebServerClient, so a second HeldPage would replace this one's.
    // The destructor releases any waiting worker before clearing the runner, so no worker stays
    // blocked in it.
    HeldPage() {
        WebServerClient::setPageRunner(
            [this](WebServerClient& client, const rt::Dynamic&, const rt::String&, const rt::String&) {
                std::unique_lock<std::mutex> g(lock_);
                entered_ = true;
                changed_.notify_all();
                // entered_ is set and announced before the wait, so entered() sees the worker
                // inside even though both sides share one condition variable.
                changed_.wait(g, [&] { return released_; });
                client.writeString(rt::String("page-body"));
                return true;
            });
    }
    ~HeldPage() {
        release();
        WebServerClient::setPageRunner({});
    }
    bool entered() {
        std::unique_lock<std::mutex> g(lock_);
        // Gives false if the worker has not entered within 5 s, which the tests turn into a failed
        // assertion rather than a hang.
        return changed_.wait_for(g, 5s, [&] { return entered_; });
    }
    void release() {
        std::lock_guard<std::mutex> g(lock_);
        released_ = true;
        changed_.notify_all();
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    bool entered_ = false;
    bool released_ = false;
};

// Everything the connection sends within `seconds`, or until `until` has come.
std::string readFor(int fd, double seconds, const std::string& until = {}) {
    std::string got;
    // The deadline is fixed once and each poll waits only what is left, so the whole read never
    // exceeds `seconds`; for example, 0.3 allows 300 ms in total.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(long(seconds * 1000));
    // With an empty `until`, reading stops only at the deadline, on the peer's close, or on a
    // failed recv.
    while (until.empty() || got.find(until) == std::string::npos) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
        pollfd p{fd, POLLIN, 0};
        // A poll result of 0 (timed out) or -1 ends the read with whatever was received so far.
        if (left <= 0 || ::poll(&p, 1, int(left)) <= 0) break;
        char chunk[4096];
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0) break;
        got.append(chunk, size_t(n));
    }
    return got;
}

// The test's page runner ignores its arguments, so wait.lua's text is never run.
void fillSite(fs::path& dir) {
    ServedFolder::write(dir / "a.txt", "file-a");
    ServedFolder::write(dir / "b.txt", "file-b");
    ServedFolder::write(dir / "wait.lua", "-- held");
}

}  // namespace

TEST(AnsweredWhereRead, AFileIsAnsweredWhileAPageHoldsTheWorker) {
    ServedFolder site(fillSite);
    HeldPage page;
    const int pageFd = nettest::connectLoopback(site.port);
    nettest::sendAll(pageFd, "GET /wait.lua HTTP/1.1\r\nHost: x\r\n\r\n");
    // File requests begin only once the worker is held, so their 200 answers show that files need
    // no worker.
    ASSERT_TRUE(page.entered());
    for (const char* path : {"/a.txt", "/b.txt"}) {
        const int fd = nettest::connectLoopback(site.port);
        nettest::sendAll(fd, std::string("GET ") + path + " HTTP/1.1\r\nHost: x\r\n\r\n");
        nettest::Answer a = nettest::readAnswer(fd, 5);
        ::close(fd);
        EXPECT_EQ(a.status, 200) << path;
        // path[1] is the letter after the slash: "/a.txt" expects "file-a".
        EXPECT_EQ(a.body, std::string("file-") + path[1]) << path;
    }
    page.release();
    EXPECT_EQ(nettest::readAnswer(pageFd, 5).body, "page-body");
    ::close(pageFd);
}

TEST(AnsweredWhereRead, FilesBehindAPageOnItsConnectionWaitTheirTurn) {
    ServedFolder site(fillSite);
    HeldPage page;
    const int fd = nettest::connectLoopback(site.port);
    // Four pipelined requests: a file, the held page, a file, and a file asking for close. The
    // last one lets the final readFor end at the server's close instead of at its timeout.
    nettest::sendAll(
        fd,
        "GET /a.txt HTTP/1.1\r\nHost: x\r\n\r\nGET /wait.lua HTTP/1.1\r\nHost: x\r\n\r\n"
        "GET /b.txt HTTP/1.1\r\nHost: x\r\n\r\nGET /a.txt HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    ASSERT_TRUE(page.entered());
    // If b.txt's answer overtook the held page, it would show up in this 0.3 s window.
    std::string early = readFor(fd, 0.3);
    EXPECT_NE(early.find("file-a"), std::string::npos) << "the file before the page is not held";
    EXPECT_EQ(early.find("file-b"), std::string::npos) << "no answer overtakes the page's";
    page.release();
    const std::string all = early + readFor(fd, 5);  // up to the close the last request asked for
    ::close(fd);
    // rfind finds the later a.txt answer, so first and last differ only when both were sent.
    const size_t first = all.find("file-a"), pageAt = all.find("page-body"), second = all.find("file-b"),
                 last = all.rfind("file-a");
    ASSERT_NE(pageAt, std::string::npos) << all;
    ASSERT_NE(second, std::string::npos) << all;
    EXPECT_LT(first, pageAt);
    EXPECT_LT(pageAt, second);
    // The order first < page < b.txt < last is exactly the order of the requests.
    EXPECT_LT(second, last) << all;
}

TEST(AnsweredWhereRead, ServedFileOpensOnlyWhatStaysBelowTheRoot) {
    // The pid in the name keeps test processes running at once apart. remove_all clears a leftover
    // folder of the same name.
    const fs::path base = fs::temp_directory_path() / ("kestrin-opened-" + std::to_string(::getpid()));
    fs::remove_all(base);
    fs::create_directories(base / "root" / "inner");
    fs::create_directories(base / "outside");
    ServedFolder::write(base / "root" / "inner" / "near.txt", "near");
    ServedFolder::write(base / "outside" / "far.txt", "far");
    ::mkfifo((base / "root" / "pipe").c_str(), 0644);
    fs::create_symlink("inner/near.txt", base / "root" / "relative-link.txt");
    fs::create_symlink(base / "root" / "inner", base / "root" / "absolute-dir-link");
    fs::create_symlink("../outside/far.txt", base / "root" / "out-link.txt");
    fs::create_symlink(base / "outside", base / "root" / "out-dir");
    // The target of dangling does not exist, so it is expected missing, not outside.
    fs::create_symlink("nothing-here", base / "root" / "dangling");
    // The case paths are appended to this slash-ended root as given, so the empty path names the
    // root itself, expected as a directory.
    const std::string root = fs::canonical(base / "root").string() + "/";
    using Kind = ServedFile::Kind;
    const struct {
        const char* path;
        Kind kind;
    } cases[] = {
        {"inner/near.txt", Kind::regular},
        {"inner/../inner/near.txt", Kind::regular},
        {"relative-link.txt", Kind::regular},
        {"absolute-dir-link/near.txt", Kind::regular},
        {"inner", Kind::directory},
        {"absolute-dir-link", Kind::directory},
        {"", Kind::directory},
        {"pipe", Kind::other},
        {"missing.txt", Kind::missing},
        {"inner/near.txt/more", Kind::missing},
        {"dangling", Kind::missing},
        {"out-link.txt", Kind::outside},
        {"out-dir/far.txt", Kind::outside},
        {"out-dir", Kind::outside},
    };
    for (const auto& c : cases) {
        ServedFile file(root, root + c.path);
        EXPECT_EQ(int(file.kind()), int(c.kind)) << c.path;
        // Only regular files and directories leave an open descriptor; missing, outside and other
        // kinds give a negative fd.
        EXPECT_EQ(file.fd() >= 0, c.kind == Kind::regular || c.kind == Kind::directory) << c.path;
        if (c.kind == Kind::regular) {
            char text[8] = {};
            // near.txt holds 4 bytes, so a read of up to 8 returns 4, and the zeroed buffer keeps
            // text NUL-terminated for EXPECT_STREQ.
            EXPECT_EQ(::read(file.fd(), text, sizeof text), 4) << c.path;
            EXPECT_STREQ(text, "near") << c.path;
        }
    }
    fs::remove_all(base);
}
