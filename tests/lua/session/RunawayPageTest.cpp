// A page that never returns no longer holds its server: stopping the server stops the page's VM,
// and a page past the server's time limit answers 503 while the next one is served as usual.
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "SessionFixture.hpp"
#include "net/WebServer.hpp"
#include "support/NetTestSupport.hpp"
#include "support/WaitUntil.hpp"

using namespace sessiontest;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

// "<status> <body>" of a GET through curl, bounded.
std::string curl(int port, const std::string& path) {
    // -m 20 caps the whole request at twenty seconds. -w appends a space and the status code, so a
    // page with an empty body gives just " 200". If popen fails, the result is empty.
    std::string out;
    std::string command = "curl -s -m 20 -w ' %{http_code}' 'http://127.0.0.1:" + std::to_string(port) + path + "'";
    FILE* p = popen(command.c_str(), "r");
    char buf[4096];
    for (size_t n; p && (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    if (p) pclose(p);
    return out;
}

// Each test gets its own temporary directory of three pages and a web server on a free port,
// running on its own thread. The destructor calls stop before join, because the thread only
// finishes once run returns.
class RunawayPages : public SessionTest {
protected:
    RunawayPages()
        : dir(fs::temp_directory_path() / ("kestrin-runaway-" + std::to_string(::getpid()))),
          port(nettest::freePort()) {
        fs::create_directories(dir);
        std::ofstream(dir / "spin.lua") << "while true do end";
        // This page wraps its inner endless loop in pcall and loops again, so stopping it must
        // work even through a pcall.
        std::ofstream(dir / "guarded.lua") << "while true do pcall(function() while true do end end) end";
        std::ofstream(dir / "fine.lua") << "local answer = 6 * 7";
        server = std::thread([this] {
            kestrin::net::WebServer::run(rt::String("127.0.0.1"), rt::Dynamic(port), rt::String(dir.string()),
                                         rt::Dynamic(manager), rt::Dynamic());
        });
        // Tests begin only once the server reports a bound port.
        waitListening();
    }
    void waitListening() {
        // running() is checked for null before boundPort is read, since getServer can give null
        // before the server is registered.
        testsupport::waitUntil([&] { return running() && running()->boundPort(); }, 5s, "the server to listen");
    }
    ~RunawayPages() override {
        kestrin::net::WebServer::stop(rt::String("127.0.0.1"), port);
        server.join();
        fs::remove_all(dir);
    }
    rt::Ref<kestrin::net::WebServer> running() {
        return kestrin::net::WebServer::getServer(rt::String("127.0.0.1"), port);
    }

    fs::path dir;
    int port;
    std::thread server;
};

}  // namespace

// Runs once for each page, restarting the server that the first round stopped. The request runs on
// another thread so this thread can stop the server while the page spins. The stop must finish
// within two seconds, the request must return, and the page's web session must be gone.
TEST_F(RunawayPages, StopEndsAPageThatNeverReturns) {
    for (const char* page : {"/spin.lua", "/guarded.lua"}) {
        if (!running()) {  // the first round stopped it: start again
            server.join();
            server = std::thread([this] {
                kestrin::net::WebServer::run(rt::String("127.0.0.1"), rt::Dynamic(port), rt::String(dir.string()),
                                             rt::Dynamic(manager), rt::Dynamic());
            });
            waitListening();
        }
        auto answer = std::async(std::launch::async, [this, page] { return curl(port, page); });
        std::this_thread::sleep_for(300ms);  // the page is spinning now
        const auto stopped = Clock::now();
        kestrin::net::WebServer::stop(rt::String("127.0.0.1"), port);
        testsupport::waitUntil([&] { return !kestrin::net::WebServer::isStarted(rt::String("127.0.0.1"), port); }, 2s,
                               "the server to stop");
        EXPECT_FALSE(kestrin::net::WebServer::isStarted(rt::String("127.0.0.1"), port)) << page;
        EXPECT_LT(Clock::now() - stopped, 2s) << page;
        // ASSERT here, because a std::async future still pending would make its destructor wait
        // for curl.
        ASSERT_EQ(answer.wait_for(2s), std::future_status::ready) << page;
        EXPECT_EQ(webSessionsLeft(), 0u) << page << ": the page's session has ended";
    }
}

// With a one-second page limit, the spinning page answers 503 with a body that mentions the time
// limit, well within curl's own timeout. The next request gets 200 with an empty body.
TEST_F(RunawayPages, APagePastTheTimeLimitAnswers503AndTheServerGoesOn) {
    running()->set_pageTimeLimit(1);
    const auto asked = Clock::now();
    std::string got = curl(port, "/spin.lua");
    EXPECT_LT(Clock::now() - asked, 3s);
    // got ends with the " 503" that curl's -w appends.
    EXPECT_EQ(got.substr(got.size() - 4), " 503") << got;
    EXPECT_NE(got.find("time limit"), std::string::npos) << got;
    EXPECT_EQ(curl(port, "/fine.lua"), " 200");
    EXPECT_EQ(webSessionsLeft(), 0u);
}
