/*
 * Exercises WebServer with real HTTP requests made by curl. A Site fixture builds a fresh folder
 * tree with a root, nested folders, odd file names, an outside folder and a symlink leading out of
 * the root. It runs WebServer::run on its own thread with a completion callback that records "url
 * status text" lines, and waits until the server is both started and bound. On destruction it
 * stops the server, joins the thread and removes the tree. Page files run through a runner
 * installed with WebServerClient::setPageRunner; each test that installs one clears it at the end,
 * since a later test expects none.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "LoopbackHttp.hpp"
#include "net/WebServer.hpp"
#include "net/WebServerClient.hpp"
#include "runtime/core/Function.hpp"
#include "support/NetTestSupport.hpp"
#include "support/WaitUntil.hpp"

using namespace kestrin::net;
using rt::Dynamic;
using rt::String;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Returns the command's standard output, or an empty string when popen fails.
std::string run(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    char buf[4096];
    // Reads until fread returns 0, at end of output or on error.
    for (size_t n; p && (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    if (p) pclose(p);
    return out;
}

void writeFile(const fs::path& p, const std::string& content) { std::ofstream(p, std::ios::binary) << content; }

// What the completion callback saw; the page worker adds while the test reads.
class Completions {
public:
    void add(std::string line) {
        std::lock_guard<std::mutex> held(lock_);
        lines_.push_back(std::move(line));
    }
    std::vector<std::string> seen() {
        std::lock_guard<std::mutex> held(lock_);
        return lines_;
    }

private:
    std::mutex lock_;
    std::vector<std::string> lines_;
};

// A page server over a fresh folder, with what its completion callback saw.
class Site {
public:
    // The process id keeps concurrent test processes apart, and remove_all clears anything left by
    // an earlier run.
    Site()
        : dir(fs::temp_directory_path() / ("kestrin-site-" + std::to_string(::getpid()))), port(nettest::freePort()) {
        fs::remove_all(dir);
        fs::create_directories(dir / "root" / "sub" / "deeper");
        fs::create_directories(dir / "outside");
        writeFile(dir / "root" / "index.html", "<p>home</p>");
        writeFile(dir / "root" / "a b.txt", "spaced");
        writeFile(dir / "root" / "page.lua", "-- a page");
        // The two sizes sit either side of 1024; the listing is expected to show both ">1024<" and
        // ">1KB<".
        writeFile(dir / "root" / "sub" / "1024.bin", std::string(1024, 'a'));
        writeFile(dir / "root" / "sub" / "1025.bin", std::string(1025, 'a'));
        writeFile(dir / "root" / "sub" / "<b>.txt", "x");
        writeFile(dir / "outside" / "secret.txt", "secret");
        // The link points out of the root, so serving through it would escape.
        fs::create_symlink(dir / "outside", dir / "root" / "escape");
        // The callback captures the shared_ptr, so the recorder stays alive for as long as the
        // server may call it.
        auto calls = std::make_shared<Completions>();
        completions = calls;
        callback = Dynamic(rt::makeFunction(3, [calls](rt::Args a) {
            calls->add(rt::toString(a[0]).str() + " " + rt::toString(a[1]).str() + " " + rt::toString(a[2]).str());
            return Dynamic();
        }));
        runner = std::thread([this] {
            // run() is given the completion callback as its last argument and occupies this thread
            // until the server is stopped.
            WebServer::run(String("127.0.0.1"), Dynamic(port), String((dir / "root").string()), Dynamic(), callback);
        });
        // Waits for a nonzero bound port as well as isStarted.
        testsupport::waitUntil(
            [&] {
                return WebServer::isStarted(String("127.0.0.1"), port) &&
                       WebServer::getServer(String("127.0.0.1"), port)->boundPort();
            },
            10s, "the server to listen");
    }
    ~Site() {
        // Stopping comes first so that run() returns and the join can finish.
        WebServer::stop(String("127.0.0.1"), port);
        runner.join();
        fs::remove_all(dir);
    }
    // "<status> <body>" of a GET through curl.
    std::string get(const std::string& path) {
        // --path-as-is keeps "." and ".." segments so the server sees them, and -w appends "
        // <code>" after the body.
        return run("curl -s --path-as-is -w ' %{http_code}' 'http://127.0.0.1:" + std::to_string(port) + path + "'");
    }
    // The code is whatever follows the last blank.
    static int code(const std::string& got) { return std::stoi(got.substr(got.rfind(' ') + 1)); }

    fs::path dir;
    int port;
    Dynamic callback;
    std::shared_ptr<Completions> completions;
    std::thread runner;
};

}  // namespace

TEST(WebServer, ServesFilesIndexesListingsAndErrors) {
    Site site;
    ASSERT_TRUE(WebServer::isStarted(String("127.0.0.1"), site.port));
    EXPECT_EQ(site.get("/"), "<p>home</p> 200");
    EXPECT_EQ(site.get("/a+b.txt"), "spaced 200") << "+ stands for a blank";
    EXPECT_EQ(site.get("/a%20b.txt"), "spaced 200");
    std::string listing = site.get("/sub");
    EXPECT_EQ(Site::code(listing), 200);
    EXPECT_NE(listing.find(">1024<"), std::string::npos) << listing;
    EXPECT_NE(listing.find(">1KB<"), std::string::npos);
    EXPECT_NE(listing.find("&lt;b&gt;.txt"), std::string::npos) << "names are escaped";
    EXPECT_EQ(listing.find("<b>.txt"), std::string::npos);
    EXPECT_NE(listing.find("href=\"/sub/deeper/\""), std::string::npos) << "links come from the request path";
    std::string missing = site.get("/nothing.html");
    EXPECT_EQ(Site::code(missing), 404);
    EXPECT_NE(missing.find("404 Not Found"), std::string::npos);
    std::string head = run("curl -s -D - -o /dev/null http://127.0.0.1:" + std::to_string(site.port) + "/index.html");
    EXPECT_NE(head.find("Server: Lua Server\r\n"), std::string::npos);
    EXPECT_NE(head.find("Content-Type: text/html\r\n"), std::string::npos);
    // Lines are "url status text", where url lacks the leading "/", so the root's line starts with
    // a blank; the header request for index.html is sixth.
    const std::vector<std::string> expected{
        " 200 OK",          "a+b.txt 200 OK", "a%20b.txt 200 OK", "sub 200 OK", "nothing.html 404 Not Found",
        "index.html 200 OK"};
    testsupport::waitUntil([&] { return site.completions->seen().size() >= expected.size(); }, 5s, "every completion");
    EXPECT_EQ(site.completions->seen(), expected) << "the root's url is empty";
}

TEST(WebServer, NeverLeavesItsRoot) {
    Site site;
    // Covers plain, encoded and mixed-case "..", encoded slashes, an encoded NUL and the symlink;
    // each must give 404 and none may leak the secret.
    for (const char* path : {"/../outside/secret.txt", "/%2e%2e/outside/secret.txt", "/sub/../../outside/secret.txt",
                             "/..%2foutside%2fsecret.txt", "/sub/%2E%2E/%2E%2E/outside/secret.txt", "/a%00b",
                             "/escape/secret.txt", "/escape", "/escape/"}) {
        std::string got = site.get(path);
        EXPECT_EQ(Site::code(got), 404) << path;
        EXPECT_EQ(got.find("secret"), std::string::npos) << path;
    }
    EXPECT_EQ(site.get("/sub/../index.html"), "<p>home</p> 200") << "a .. that stays inside is served";
}

TEST(WebServer, PagesRunThroughTheSessionRunner) {
    Site site;
    // With no page runner installed, a page file answers 503.
    EXPECT_EQ(Site::code(site.get("/page.lua")), 503) << "no session runner yet";
    WebServerClient::setPageRunner([](WebServerClient& client, const Dynamic&, const String& name, const String& text) {
        client.writeString(String("ran " + name.str() + " with " + text.str()));
        return true;
    });
    EXPECT_EQ(site.get("/page.lua?x=1"), "ran page.lua with -- a page 200");
    EXPECT_EQ(Site::code(site.get("/PAGE.LUA")), 404) << "names are case-sensitive on this file system";
    // The page name passed to the runner stays as requested, with its escape intact.
    EXPECT_EQ(site.get("/page%2elua"), "ran page%2elua with -- a page 200") << "an encoded dot still runs the page";
    WebServerClient::setPageRunner({});
}

namespace {

// `name` in the root, written with each of `texts` in turn (the first two of the same size, the
// last one moved into its place as another file), answers what its file holds at each request,
// whether its text was kept or read; once removed it is not found.
void expectFollowsItsFile(Site& site, const std::string& name, const std::array<std::string, 4>& texts) {
    const fs::path file = site.dir / "root" / name;
    const std::string url = "/" + name;
    writeFile(file, texts[0]);
    EXPECT_EQ(site.get(url), texts[0] + " 200");
    // Same size and likely the same timestamp as the text before, yet the new text is expected.
    writeFile(file, texts[1]);  // within the same clock tick
    EXPECT_EQ(site.get(url), texts[1] + " 200");
    // The pause lets the file age past one second, after which its text is expected to be kept
    // between requests.
    std::this_thread::sleep_for(1100ms);  // settled: its text is kept now
    EXPECT_EQ(site.get(url), texts[1] + " 200");
    EXPECT_EQ(site.get(url), texts[1] + " 200") << "answered from what was kept";
    writeFile(file, texts[2]);
    EXPECT_EQ(site.get(url), texts[2] + " 200");
    writeFile(site.dir / "next", texts[3]);
    // rename puts a different file in place, so the file's identity changes as well as its text.
    fs::rename(site.dir / "next", file);
    EXPECT_EQ(site.get(url), texts[3] + " 200");
    fs::remove(file);
    EXPECT_EQ(Site::code(site.get(url)), 404);
}

}  // namespace

TEST(WebServer, APageRunsWhatItsFileHoldsNowAndNoFilePast64MB) {
    Site site;
    WebServerClient::setPageRunner([](WebServerClient& client, const Dynamic&, const String&, const String& text) {
        client.writeString(text);
        return true;
    });
    expectFollowsItsFile(site, "page.lua", {"-- a page", "-- b page", "-- c page", "-- d page"});
    const fs::path page = site.dir / "root" / "page.lua";
    // Writing one byte at offset 100 MiB - 1 makes a sparse file of 100 MiB, well past the 64 MB
    // limit.
    std::ofstream(page, std::ios::binary).seekp((100 << 20) - 1) << 'z';  // sparse: takes no room
    EXPECT_EQ(Site::code(site.get("/page.lua")), 500) << "a page file past 64 MB is never read";
    WebServerClient::setPageRunner({});
}

TEST(WebServer, ASmallFileIsSentAsItsFileHoldsNowWhetherKeptOrRead) {
    Site site;
    expectFollowsItsFile(site, "small.txt", {"first", "again", "longer now", "other"});
}

TEST(WebServer, OneServerPerAddress) {
    Site site;
    auto started = std::chrono::steady_clock::now();
    testing::internal::CaptureStderr();
    // The port already has a server, so this run must return without output and leave the first
    // one running.
    WebServer::run(String("127.0.0.1"), Dynamic(site.port), String(site.dir.string()), Dynamic(), Dynamic());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "a second run leaves the first alone, quietly";
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s) << "a second run returns at once";
    EXPECT_TRUE(WebServer::isStarted(String("127.0.0.1"), Dynamic(site.port)));
    WebServer::run(String("127.0.0.1"), Dynamic(nettest::freePort()), String("/no/such/root"), Dynamic(), Dynamic());
    // Port 1 has no server, so the stop has nothing to act on.
    WebServer::stop(String("127.0.0.1"), 1);  // nobody there: nothing happens
}

TEST(WebServer, AStartedServerTakesConnectionsAtOnce) {
    const fs::path dir = fs::temp_directory_path() / ("kestrin-started-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // Twenty rounds, each on a fresh port, make a race between "started" and listening likely to
    // show.
    for (int round = 0; round < 20; ++round) {
        const int port = nettest::freePort();
        std::thread runner(
            [&] { WebServer::run(String("127.0.0.1"), Dynamic(port), String(dir.string()), Dynamic(), Dynamic()); });
        // Asked as often as may be: the moment it says so is the one that matters.
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (!WebServer::isStarted(String("127.0.0.1"), port) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        // A connection made right after isStarted turns true must be accepted.
        const int fd = nettest::connectLoopback(port);
        EXPECT_GE(fd, 0) << "round " << round << ": started, yet refused";
        if (fd >= 0) ::close(fd);
        WebServer::stop(String("127.0.0.1"), port);
        runner.join();
    }
    fs::remove_all(dir);
}

TEST(WebServer, StreamsLargeFilesWithFlatMemory) {
    Site site;
    {
        std::ofstream big(site.dir / "root" / "big.bin", std::ios::binary);
        // Seeking to 256 MiB - 1 and writing one byte gives a sparse 256 MiB file that takes
        // little disk space.
        big.seekp((256 << 20) - 1);
        big.put('z');
    }
    auto rssKb = [] {
        std::ifstream statm("/proc/self/statm");
        long pages = 0, resident = 0;
        statm >> pages >> resident;
        // The second field of statm is resident pages; multiplying by the page size in KB gives
        // the resident size in KB.
        return resident * (sysconf(_SC_PAGESIZE) / 1024);
    };
    long before = rssKb();
    std::string got =
        run("curl -s -o /dev/null -w '%{size_download}' http://127.0.0.1:" + std::to_string(site.port) + "/big.bin");
    EXPECT_EQ(got, std::to_string(256 << 20));
    // Resident memory may grow by less than 32 MB while 256 MiB is sent.
    EXPECT_LT(rssKb() - before, 32 * 1024) << "the file is sent in chunks";
}
