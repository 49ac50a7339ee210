// What the page server agrees to send: regular files below its root, never a pipe, a device or a
// socket (refused without ever being waited on), and listings offer nothing it would refuse. Its
// access log cannot be used to move the terminal or forge lines; a server thread's log lines go
// out in batches, in order.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "LoopbackHttp.hpp"
#include "ServedFolder.hpp"
#include "net/AccessLog.hpp"
#include "net/LogBatch.hpp"
#include "support/NetTestSupport.hpp"
#include "support/WaitUntil.hpp"

using nettest::ServedFolder;
namespace fs = std::filesystem;

namespace {

// A folder with one entry of every kind; `device` is false where no device node can be made.
struct Kinds {
    // Set by fill from whether mknod succeeded. Making a character device usually needs
    // privileges, so the device case is optional.
    bool device = false;
    // Held open for the fixture's life and closed by the destructor; binding it is what makes
    // socket.txt appear in the folder.
    int unixSocket = -1;
    ~Kinds() {
        if (unixSocket >= 0) ::close(unixSocket);
    }
    // Only root is served. outside is its sibling, reached only through the links far-link.bin and
    // out-dir, while near-link.txt points to a file that is still inside root.
    void fill(fs::path& dir) {
        ServedFolder::write(dir / "plain.txt", "plain");
        fs::create_directories(dir / "outside");
        fs::create_directories(dir / "root" / "inner");
        // A size of 5000 bytes is what the listing test's search for "4KB" would catch if a
        // listing ever reported it.
        ServedFolder::write(dir / "outside" / "far.bin", std::string(5000, 'f'));
        ServedFolder::write(dir / "root" / "plain.txt", "plain");
        ServedFolder::write(dir / "root" / "inner" / "near.txt", "near");
        ::mkfifo((dir / "root" / "pipe.txt").c_str(), 0644);
        device = ::mknod((dir / "root" / "device.txt").c_str(), S_IFCHR | 0644, makedev(1, 3)) == 0;  // like /dev/null
        unixSocket = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::snprintf(a.sun_path, sizeof a.sun_path, "%s", (dir / "root" / "socket.txt").c_str());
        ::bind(unixSocket, reinterpret_cast<sockaddr*>(&a), sizeof a);
        fs::create_symlink(dir / "outside" / "far.bin", dir / "root" / "far-link.bin");
        fs::create_symlink(dir / "outside", dir / "root" / "out-dir");
        fs::create_symlink(dir / "root" / "inner" / "near.txt", dir / "root" / "near-link.txt");
    }
};

// A site whose root is the "root" folder of the fixture.
struct KindsSite {
    Kinds kinds;
    fs::path base;
    rt::Ref<kestrin::net::WebServer> server;
    std::unique_ptr<nettest::RunningServer> running;
    KindsSite() {
        // The process id keeps parallel runs apart, and remove_all clears anything left behind by
        // an earlier run with the same id.
        base = fs::temp_directory_path() / ("kestrin-kinds-" + std::to_string(::getpid()));
        fs::remove_all(base);
        fs::create_directories(base);
        kinds.fill(base);
        server = rt::make<kestrin::net::WebServer>(rt::String("127.0.0.1"), 0, rt::String((base / "root").string()),
                                                   rt::Dynamic());
        running = std::make_unique<nettest::RunningServer>(server);
    }
    // The server is stopped before its folder is deleted, so no request runs against a root that
    // is disappearing.
    ~KindsSite() {
        running.reset();
        fs::remove_all(base);
    }
    int port() const { return running->port; }
};

}  // namespace

TEST(ServedFiles, PipesDevicesAndSocketsAnswer404AtOnce) {
    KindsSite site;
    // Covers each refused kind: a FIFO, a socket, a link to a file outside the root, and a path
    // through a link to a directory outside it.
    std::vector<std::string> refused{"/pipe.txt", "/socket.txt", "/far-link.bin", "/out-dir/far.bin"};
    if (site.kinds.device) refused.push_back("/device.txt");
    else std::printf("no device node can be made here: the device case is left out\n");
    for (const std::string& path : refused) {
        nettest::Probe p = nettest::probe(site.port(), path, 3);
        EXPECT_EQ(p.status, 404) << path;
        EXPECT_LT(p.seconds, 1.0) << path << ": never waited on";
    }
    // Asked after the refusals, this request shows that no worker was left waiting on the FIFO.
    EXPECT_EQ(nettest::probe(site.port(), "/plain.txt").status, 200) << "the worker is free";
    EXPECT_EQ(nettest::probe(site.port(), "/near-link.txt").status, 200) << "a link that stays inside is served";
}

TEST(ServedFiles, ListingsOfferOnlyWhatIsServed) {
    KindsSite site;
    int fd = nettest::connectLoopback(site.port());
    nettest::sendAll(fd, "GET / HTTP/1.1\r\nHost: x\r\n\r\n");
    nettest::Answer listing = nettest::readAnswer(fd, 3);
    ::close(fd);
    ASSERT_EQ(listing.status, 200);
    for (const char* shown : {"plain.txt", "inner", "near-link.txt"})
        EXPECT_NE(listing.body.find(shown), std::string::npos) << shown;
    for (const char* hidden : {"pipe.txt", "device.txt", "socket.txt", "far-link.bin", "out-dir"})
        EXPECT_EQ(listing.body.find(hidden), std::string::npos) << hidden << " would be refused, so it is not listed";
    EXPECT_EQ(listing.body.find("4KB"), std::string::npos) << "no size from outside the root";
}

namespace {

// Standard error sent to a file for as long as the object lives.
class CapturedStderr {
public:
    // name_ is declared before fd_, so it is already initialised when mkstemp fills in its XXXXXX.
    // Flushing before the dup2 keeps text already buffered for stderr out of the file.
    CapturedStderr() : fd_(::mkstemp(name_)) {
        std::fflush(stderr);
        saved_ = ::dup(2);
        ::dup2(fd_, 2);
    }
    // The saved descriptor is restored to 2 before the capture file is closed and unlinked.
    ~CapturedStderr() {
        ::dup2(saved_, 2);
        ::close(saved_);
        ::close(fd_);
        ::unlink(name_);
    }
    // Reads the whole file again on each call, so callers can poll it while writes are still going
    // on.
    std::string text() const { return nettest::readFile(name_); }

private:
    char name_[32] = "/tmp/kestrin-log-XXXXXX";
    int fd_;
    int saved_ = -1;
};

}  // namespace

TEST(ServedFiles, TheAccessLogEscapesWhatCouldMoveTheTerminal) {
    using kestrin::net::AccessLog;
    // As shown here, ESC, CR, LF, the double quote and the backslash each become \x with two
    // upper-case hex digits, so no raw control byte or line break reaches the log and no quote can
    // end the logged path early.
    EXPECT_EQ(AccessLog::escaped("a\x1b[2Jb\r\n2026-01-01 - GET - \"x\"\\"),
              "a\\x1B[2Jb\\x0D\\x0A2026-01-01 - GET - \\x22x\\x22\\x5C");
    EXPECT_EQ(AccessLog::escaped("caf\xC3\xA9 ok/%20"), "caf\xC3\xA9 ok/%20") << "text stays as it is";

    // The line goes to standard error, escaped, whatever the request held.
    ServedFolder site([](fs::path& dir) { ServedFolder::write(dir / "a.txt", "a"); });
    std::string logged;
    {
        CapturedStderr captured;
        // The path holds an escape sequence that sets a terminal's title, ended by BEL.
        nettest::probe(site.port, "/a\x1b]0;owned\x07.txt");
        testsupport::waitUntil(  // written after the answer
            [&] {
                logged = captured.text();
                return logged.find("owned") != std::string::npos;
            },
            std::chrono::seconds(5), "the access line");
    }
    EXPECT_NE(logged.find(" - GET - \"a\\x1B]0;owned\\x07.txt\"\n"), std::string::npos) << logged;
    EXPECT_EQ(logged.find('\x1b'), std::string::npos);
}

// The 13 in the checks is the length of "first\nsecond\n" (6 + 7 bytes), so the full batch is
// measured after what the flush wrote.
TEST(ServedFiles, AServerThreadsLogLinesGoOutTogetherAndInOrder) {
    using kestrin::net::LogBatch;
    CapturedStderr captured;
    std::thread([&] {
        LogBatch::startOnThisThread();
        LogBatch::write("first\n");
        LogBatch::write("second\n");
        EXPECT_EQ(captured.text(), "") << "held while the batch is young";
        EXPECT_GE(LogBatch::millisUntilDue(), 0);
        LogBatch::flush(true);
        EXPECT_EQ(captured.text(), "first\nsecond\n");
        EXPECT_EQ(LogBatch::millisUntilDue(), -1) << "nothing left";
        LogBatch::write(std::string(LogBatch::kBytes, 'x'));
        EXPECT_EQ(captured.text().size(), 13 + LogBatch::kBytes) << "a full batch goes out at once";
    }).join();
    // This thread never called startOnThisThread, so its write goes straight to the capture file.
    LogBatch::write("elsewhere\n");
    EXPECT_EQ(captured.text().substr(13 + LogBatch::kBytes), "elsewhere\n") << "other threads write at once";
}
