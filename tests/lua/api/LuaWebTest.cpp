// Lib.WebServer and Lib.Web end to end: a script starts a page server on 127.0.0.1, a real
// socket asks for a ".lua" page, the page reads its request and writes its response, and the
// completion callback comes back on the starting session's thread.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "ApiTestSupport.hpp"
#include "TempProject.hpp"
#include "lua/LuaSession.hpp"
#include "net/WebServer.hpp"
#include "runtime/net/Socket.hpp"
#include "runtime/thread/MainThread.hpp"
#include "support/WaitUntil.hpp"

namespace {

// Binds port 0 so the system picks a free port, reads its number from the port field of host(),
// and releases the socket before returning it.
int freePort() {
    auto s = rt::make<rt::Socket>();
    s->bind(rt::Dynamic("127.0.0.1"), 0);
    const int port = rt::getField(rt::Dynamic(s->host()), "port").asInt();
    s->close();
    return port;
}

// The reply: its head and the body its Content-Length announces.
std::string ask(int port, const std::string& request) {
    // Connects up to 500 times, 10 ms apart, so a server that is still starting has about five
    // seconds to accept.
    rt::Ref<rt::Socket> s;
    for (int attempt = 0; attempt < 500 && !s; ++attempt) {
        try {
            s = rt::make<rt::Socket>();
            s->connect(rt::Dynamic("127.0.0.1"), port);
        } catch (const rt::Thrown&) {
            s = nullptr;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    // The text "(no server)" comes back as the reply, so the callers' find checks fail and print
    // it.
    if (!s) return "(no server)";
    // Each read below waits at most 5 seconds.
    s->setTimeout(5);
    s->write(rt::String(request));
    std::string reply;
    try {
        while (reply.find("\r\n\r\n") == std::string::npos) reply += char(s->input->readByte());
        const size_t at = reply.find("Content-Length: ");
        const size_t length = at == std::string::npos ? 0 : std::stoul(reply.substr(at + 16));
        for (size_t i = 0; i < length; ++i) reply += char(s->input->readByte());
    } catch (const rt::Thrown&) {}
    s->close();
    return reply;
}

// Each test gets its own folder of pages, a session and a free port.
class LuaWebTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The cart page adds X-A twice, then writes request fields and two writeString calls: nil
        // comes out as "null" and 42 as "42". It also shows that inside a page Lib.Sys.VM.Thread
        // is nil while Lib.Sys.VM is a table.
        folder.write("site/shop/cart.lua", R"(
            local q = Lib.Web.Request
            local R = Lib.Web.Response
            R.addHeader('X-A', '1')
            R.addHeader('X-A', '2')
            R.writeString(q.requestType .. '|' .. q.url .. '|' .. q.path .. '|' .. q.queryString.id .. '|' ..
                tostring(q.queryString.gift) .. '|' .. tostring(next(q.form)) .. '|' .. tostring(Lib.Sys.VM.Thread) .. type(Lib.Sys.VM) .. '|')
            R.writeString(nil)
            R.writeString(42)
        )");
        // The form page reads a urlencoded POST body, writes it and then redirects, so the body
        // and the redirect's headers both reach the client.
        folder.write("site/form.lua", R"(
            local q = Lib.Web.Request
            Lib.Web.Response.writeString(q.requestType .. ':' .. q.form.a .. ':' .. q.form.b)
            Lib.Web.Response.redirect('/next')
        )");
        // What a page leaves behind in its VM, also in the tables and bindings it shares with other
        // sessions, and which request it answers.
        folder.write("site/leak.lua", R"(
            local md5 = Lib.Sys.Crypto.Md5
            Lib.Web.Response.writeString(Lib.Web.Request.queryString.n .. ':' .. tostring(leaked) .. ':' ..
                tostring(string.leak) .. ':' .. tostring(rawget(Lib.Sys, 'leak')) .. ':' .. tostring(rawget(Lib.Str, 'leak')) ..
                ':' .. tostring(rawget(md5, 'leak')) .. ':' .. type(Lib.WebServer.isStarted))
            leaked, string.leak, Lib.Sys.leak, Lib.Str.leak, md5.leak, Lib.WebServer.isStarted = true, true, true, true, true, true
        )");
        port = freePort();
    }
    // Stops whatever runs on this port, whether or not the test started a server.
    void TearDown() override { kestrin::net::WebServer::stop("127.0.0.1", port); }

    // Starts the page server on the fixture's port. The completion callback traces "done url code
    // text" in the starting session.
    void start() {
        under.run("Done = {} Lib.WebServer.start('127.0.0.1', " + std::to_string(port) + ", '" + folder.path("site") +
                  "', function(url, code, text) Lib.Sys.trace('done ' .. url .. ' ' .. code .. ' ' .. text) end)");
    }

    apitest::TempProject folder;
    apitest::SessionUnderTest under;
    int port = 0;
};

TEST_F(LuaWebTest, PagesReadTheRequestAndWriteTheResponse) {
    start();
    // Worked reply: url is "shop/cart.lua?id=7&gift" with no leading slash, path drops the query,
    // gift with no value reads nil, and an empty form makes next give nil.
    const std::string get = ask(port, "GET /shop/cart.lua?id=7&gift HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    EXPECT_NE(get.find("GET|shop/cart.lua?id=7&gift|shop/cart.lua|7|nil|nil|niltable|null42"), std::string::npos)
        << get;
    // The second addHeader replaced the first, so only the value 2 is sent.
    EXPECT_NE(get.find("X-A: 2"), std::string::npos) << get;
    EXPECT_EQ(get.find("X-A: 1"), std::string::npos) << get;

    // Content-Length 7 matches the seven bytes of "a=1&b=2".
    const std::string post = ask(port,
                                 "POST /form.lua HTTP/1.1\r\nHost: x\r\nConnection: close\r\n"
                                 "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 7\r\n\r\na=1&b=2");
    EXPECT_NE(post.find("301 Moved Permanently"), std::string::npos) << post;
    EXPECT_NE(post.find("Location: /next"), std::string::npos) << post;
    EXPECT_NE(post.find("POST:1:2"), std::string::npos) << post;
}

// Nothing a script gives as a header's name or value, or as a redirect's URL, may end the line it
// goes on: nil, a line break, a name that is no token are refused, on the page's answer as on the
// client's request; the page still answers with what it wrote.
TEST_F(LuaWebTest, HeadersThatWouldBreakTheirLineAreRefused) {
    // The page runs six bad or borderline header calls through pcall on each of three sides, then
    // two redirects, and writes each result as a line.
    folder.write("site/headers.lua", R"(
        local R = Lib.Web.Response
        local http = Lib.Sys.Net.Http.new('http://127.0.0.1:1/')
        local function try(label, f, ...)
          local ok, e = pcall(f, ...)
          R.writeString(label .. ' ' .. (ok and 'ok' or e) .. '\n')
        end
        for _, side in ipairs({{'page', R.addHeader}, {'client', http.addHeader}, {'client set', http.setHeader}}) do
          local name, add = side[1], side[2]
          try(name .. ' nil name', add, nil, 'v')
          try(name .. ' nil value', add, 'X-A', nil)
          try(name .. ' CRLF in value', add, 'X-A', 'a\r\nSet-Cookie: s=1')
          try(name .. ' LF in name', add, 'X-A\nX-B', 'v')
          try(name .. ' colon in name', add, 'X-A: b', 'v')
          try(name .. ' number value', add, 'X-N', 5)
        end
        try('redirect nil', R.redirect, nil)
        try('redirect CRLF', R.redirect, '/a\r\nX-C: 1')
    )");
    start();
    const std::string got = ask(port, "GET /headers.lua HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    // Builds the lines in the order the page wrote them: six per side, then the two redirect
    // lines.
    std::string expected;
    for (const char* side : {"page", "client", "client set"}) {
        const std::string s = side;
        expected += s + " nil name Invalid header: the name is nil\n" + s +
                    " nil value Invalid header: the value of X-A is nil\n" + s +
                    " CRLF in value Invalid header: the value of X-A holds a line break or NUL\n" + s +
                    " LF in name Invalid header name: only letters, digits and !#$%&'*+-.^_`|~ may be used\n" + s +
                    " colon in name Invalid header name: only letters, digits and !#$%&'*+-.^_`|~ may be used\n" + s +
                    " number value ok\n";
    }
    expected +=
        "redirect nil Invalid header: the value of Location is nil\n"
        "redirect CRLF Invalid header: the value of Location holds a line break or NUL\n";
    // The page still answers 200 with its lines right after the head. The CRLF value injected no
    // Set-Cookie header, and the number 5 went out as "X-N: 5".
    EXPECT_NE(got.find("200 OK"), std::string::npos) << got;
    EXPECT_NE(got.find("\r\n\r\n" + expected), std::string::npos) << got;
    EXPECT_EQ(got.find("Set-Cookie"), std::string::npos) << got;
    EXPECT_NE(got.find("X-N: 5"), std::string::npos) << got;
}

TEST_F(LuaWebTest, EveryPageGetsAnUnusedSessionForItsOwnRequest) {
    start();
    // Pages one after another on the one worker: none sees what an earlier one left.
    for (int n = 1; n <= 12; ++n) {
        // Twelve requests in turn. Each page must see nil for the global, the string-library
        // field, the Lib.Sys, Lib.Str and Md5 fields the previous page set, and isStarted must
        // still be a function, so none of those writes carry over.
        const std::string got =
            ask(port, "GET /leak.lua?n=" + std::to_string(n) + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
        EXPECT_NE(got.find("\r\n\r\n" + std::to_string(n) + ":nil:nil:nil:nil:nil:function"), std::string::npos) << got;
    }
}

TEST_F(LuaWebTest, CompletionComesBackOnTheStartingThread) {
    start();
    ask(port, "GET /shop/cart.lua?id=1 HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    // The worker only posted it; it runs here, in the main thread's job queue. The point: a while
    // in which it would show if it ran anywhere else.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Nothing has been logged before this thread runs its pending jobs.
    EXPECT_TRUE(under.logged().empty());
    bool seen = false;
    // Pumps the main thread's queue and looks for a line starting with "done shop/cart.lua 200";
    // rfind at position 0 is a prefix test.
    testsupport::waitUntil(
        [&] {
            rt::MainThread::runPending();
            for (const auto& line : under.logged()) seen = seen || line.rfind("done shop/cart.lua 200", 0) == 0;
            return seen;
        },
        std::chrono::seconds(5), "the page's completion");
    EXPECT_TRUE(seen) << ::testing::PrintToString(under.logged());

    // After the session ended, a completion is dropped.
    under.manager->terminateLuaInstance(under.session);
    // A completion for this request would have to add a line after this count.
    const size_t before = under.logged().size();
    ask(port, "GET /nothing.txt HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    for (int i = 0; i < 20; ++i) {  // the point: a while in which a completion would show
        rt::MainThread::runPending();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(under.logged().size(), before);
}

TEST_F(LuaWebTest, StartIsStartedAndStop) {
    // start is called a second time on the same address with more(), and the server must still
    // answer and report started.
    under.run("Lib.WebServer.start('127.0.0.1', " + std::to_string(port) + ", '" + folder.path("site") + "', nil)");
    under.more("Lib.WebServer.start('127.0.0.1', " + std::to_string(port) + ", '" + folder.path("site") + "', nil)");
    ask(port, "GET /nothing.txt HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    EXPECT_TRUE(kestrin::net::WebServer::isStarted("127.0.0.1", port));
    // isStarted(nil, 2000) is false because nothing runs on the default host at port 2000 in this
    // test.
    under.more("Flag = Lib.WebServer.isStarted('127.0.0.1', " + std::to_string(port) +
               ") Other = Lib.WebServer.isStarted(nil, 2000) Lib.Sys.trace(tostring(Flag) .. tostring(Other))");
    EXPECT_EQ(under.logged().back(), "truefalse@0");
    // Stopping an unused port 1 raises no failure. The test waits for isStarted to turn false
    // rather than checking at once.
    under.more("Lib.WebServer.stop('127.0.0.1', " + std::to_string(port) + ") Lib.WebServer.stop('127.0.0.1', 1)");
    testsupport::waitUntil([&] { return !kestrin::net::WebServer::isStarted("127.0.0.1", port); },
                           std::chrono::seconds(5), "the server to stop");
    EXPECT_FALSE(kestrin::net::WebServer::isStarted("127.0.0.1", port));
}

TEST(LuaWebOutsidePages, RequestAndResponseAreNilAndWhatAScriptSetsStaysInItsSession) {
    apitest::SessionUnderTest under;
    // Outside a page, Request and Response are nil and Lib.Sys.VM.Thread is a table, unlike inside
    // a page.
    under.run(
        "Lib.Sys.trace(tostring(Lib.Web.Request) .. tostring(Lib.Web.Response) .. type(Lib.Sys.VM.Thread))\n"
        "Lib.Web.Request = 'set' Lib.Web.extra = 1");
    apitest::SessionUnderTest next;
    // A second session, even after enumerating Lib.Web, sees neither the value set on Request nor
    // extra.
    next.run("for _ in pairs(Lib.Web) do end Lib.Sys.trace(tostring(Lib.Web.Request) .. tostring(Lib.Web.extra))");
    EXPECT_EQ(under.logged(), (std::vector<std::string>{"nilniltable@0"}));
    EXPECT_EQ(next.logged(), (std::vector<std::string>{"nilnil@0"}));
}

}  // namespace

TEST_F(LuaWebTest, ANilPortIsTheDefaultPortEverywhere) {
    try {
        // Probes localhost:2000 first, so a port held by another program skips the test instead of
        // failing it.
        auto probe = rt::make<rt::Socket>();
        probe->bind(rt::Dynamic("localhost"), 2000);
        probe->close();
    } catch (const rt::Thrown&) {
        GTEST_SKIP() << "port 2000 is taken by another program here";
    }
    // A nil host and a nil port start the server on localhost:2000.
    under.run("Lib.WebServer.start(nil, nil, '" + folder.path("site") + "', nil)");
    testsupport::waitUntil([] { return kestrin::net::WebServer::isStarted("localhost", 2000); },
                           std::chrono::seconds(5), "the server to start");
    ASSERT_TRUE(kestrin::net::WebServer::isStarted("localhost", 2000)) << "nil host and port: localhost:2000";
    // isStarted with nil, nil and with 'localhost' alone both reach that same server.
    under.more(
        "Lib.Sys.trace(tostring(Lib.WebServer.isStarted(nil, nil)) .. tostring(Lib.WebServer.isStarted('localhost')))");
    EXPECT_EQ(under.logged().back(), "truetrue@0");
    under.more("Lib.WebServer.stop(nil, nil)");
    testsupport::waitUntil([] { return !kestrin::net::WebServer::isStarted("localhost", 2000); },
                           std::chrono::seconds(5), "the server to stop");
    EXPECT_FALSE(kestrin::net::WebServer::isStarted("localhost", 2000)) << "stop(nil, nil) reached it";
}
