// ".lua" pages of the page server run in web sessions: a failing page answers 500 with the
// Lua message, a page while the sessions end answers 503, and no web session outlives its page
// or the server.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "SessionFixture.hpp"
#include "net/WebServer.hpp"
#include "support/NetTestSupport.hpp"
#include "support/WaitUntil.hpp"

using namespace sessiontest;
namespace fs = std::filesystem;

namespace {

std::string curl(int port, const std::string& path) {
    std::string out;
    std::string command = "curl -s -w ' %{http_code}' 'http://127.0.0.1:" + std::to_string(port) + path + "'";
    FILE* p = popen(command.c_str(), "r");
    char buf[4096];
    for (size_t n; p && (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    if (p) pclose(p);
    return out;
}

class WebPages : public SessionTest {
protected:
    WebPages()
        : dir(fs::temp_directory_path() / ("kestrin-pages-" + std::to_string(::getpid()))), port(nettest::freePort()) {
        fs::create_directories(dir);
        std::ofstream(dir / "fail.lua") << "local x = 1\nerror('page failed')";
        std::ofstream(dir / "fine.lua") << "print('page ran')";
        server = std::thread([this] {
            kestrin::net::WebServer::run(rt::String("127.0.0.1"), rt::Dynamic(port), rt::String(dir.string()),
                                         rt::Dynamic(manager), rt::Dynamic());
        });
        testsupport::waitUntil(
            [&] {
                auto s = kestrin::net::WebServer::getServer(rt::String("127.0.0.1"), port);
                return s && s->boundPort();
            },
            std::chrono::seconds(5), "the server to listen");
    }
    ~WebPages() override {
        kestrin::net::WebServer::stop(rt::String("127.0.0.1"), port);
        if (server.joinable()) server.join();
        fs::remove_all(dir);
    }
    fs::path dir;
    int port;
    std::thread server;
};

TEST_F(WebPages, FailingPageAnswers500WithTheLuaMessage) {
    std::string got = curl(port, "/fail.lua");
    // the message alone: the traceback goes to the output, not into the answer
    EXPECT_EQ(got, "Error: 500\r\nStatus: Lua exception\r\nMessage: fail.lua:2: page failed 500");
    std::string fine = curl(port, "/fine.lua");
    EXPECT_EQ(fine.substr(fine.size() - 4), " 200") << fine;
    // The answer can reach curl just before the worker has ended the session.
    testsupport::waitUntil([] { return webSessionsLeft() == 0; }, std::chrono::seconds(5), "the page sessions to end");
    EXPECT_EQ(webSessionsLeft(), 0u) << "each page's session ends with the page";
}

size_t joinedSessions() {
    std::lock_guard<rt::Mutex> g(LuaManager::lock());
    return size_t(LuaManager::luaInstanceUnhandledExceptions()->length());
}

TEST_F(WebPages, NoSessionOutlivesTheServer) {
    const size_t before = joinedSessions();
    const std::string fine = curl(port, "/fine.lua");
    EXPECT_EQ(fine.substr(fine.size() - 4), " 200") << fine;
    kestrin::net::WebServer::stop(rt::String("127.0.0.1"), port);
    server.join();
    EXPECT_EQ(joinedSessions(), before) << "no session outlives the server";
}

TEST_F(WebPages, PageWhileTheSessionsEndAnswers503) {
    LuaManager::isLuaTerminating = true;
    std::string got = curl(port, "/fine.lua");
    LuaManager::isLuaTerminating = false;
    EXPECT_EQ(got.substr(got.size() - 4), " 503") << got;
}

}  // namespace
