/*
 * Exercises URLLoader with local files, network loads against a ScriptedPeer that replays a canned
 * reply and records the request it got, progress throttling, redirects and relative URL
 * resolution. watch() attaches listeners for four event types that record "type" or "type:detail"
 * into a shared Seen. Network loads only move forward when the test calls URLLoader::nmePollData
 * through pollWhile, so every event is dispatched on the test thread. hasActive() tells whether
 * any load is still registered, which several tests check after the final event.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "kit/events/HTTPStatusEvent.hpp"
#include "kit/events/IOErrorEvent.hpp"
#include "kit/net/URLRequestHeader.hpp"
#include "kit/utils/ByteArray.hpp"
#include "net/Http.hpp"
#include "net/URLLoader.hpp"
#include "runtime/core/Function.hpp"
#include "support/ScriptedPeer.hpp"
#include "support/WaitUntil.hpp"

using namespace kestrin::net;
using rt::Dynamic;
using rt::Ref;
using rt::String;

namespace {

// The events a loader dispatched, as "type" or "type:detail".
struct Seen {
    std::vector<std::string> events;
    // A load counts as ended once its last event is either "complete" or an "ioError".
    bool ended() const {
        return !events.empty() && (events.back().rfind("complete", 0) == 0 || events.back().rfind("ioError", 0) == 0);
    }
};

std::shared_ptr<Seen> watch(const Ref<URLLoader>& loader) {
    // Each listener holds a copy of this pointer, so all four append to the same Seen.
    auto seen = std::make_shared<Seen>();
    for (const char* type : {"complete", "ioError", "httpStatus", "progress"}) {
        loader->addEventListener(String(type), Dynamic(rt::makeFunction(1, [seen, type](rt::Args a) {
                                     std::string e = type;
                                     // as<> gives null for other event classes, so only ioError
                                     // adds its text and httpStatus its code.
                                     if (auto* io = a[0].as<nme::IOErrorEvent>()) e += ":" + io->text.str();
                                     if (auto* st = a[0].as<nme::HTTPStatusEvent>())
                                         e += ":" + std::to_string(st->status);
                                     seen->events.push_back(e);
                                     return Dynamic();
                                 })));
    }
    return seen;
}

// Runs poll steps while `busy` holds, within `within`.
template <class Busy>
void pollWhile(Busy&& busy, std::chrono::milliseconds within, const char* what) {
    testsupport::waitUntil(
        [&] {
            // Polls only while still busy, and checks again after each step so the wait ends as
            // soon as one poll finishes the work.
            if (!busy()) return true;
            URLLoader::nmePollData();
            return !busy();
        },
        within, what);
}

// Runs poll steps until the load ends (bounded).
void pollUntilEnded(const Seen& seen) {
    pollWhile([&] { return !seen.ended(); }, std::chrono::seconds(10), "the load to end");
}

// extra header lines must each end in "\r\n"; reply(404, "", "missing") gives "HTTP/1.1 404
// X\r\nContent-Length: 7\r\n\r\nmissing".
std::string reply(int status, const std::string& extra, const std::string& body) {
    return "HTTP/1.1 " + std::to_string(status) + " X\r\n" + extra + "Content-Length: " + std::to_string(body.size()) +
           "\r\n\r\n" + body;
}

}  // namespace

TEST(URLLoader, LocalFilesCompleteBeforeLoadReturns) {
    // The process id in the name keeps parallel test runs from sharing the file.
    auto path = std::filesystem::temp_directory_path() / ("kestrin-loader-" + std::to_string(::getpid()) + ".txt");
    std::ofstream(path) << "local text";
    auto loader = rt::make<URLLoader>();
    auto seen = watch(loader);
    loader->load(rt::make<nme::URLRequest>(String(path.string())));
    // The event is already there when load returns, without any polling.
    EXPECT_EQ(seen->events, std::vector<std::string>{"complete"});
    EXPECT_EQ(loader->data, Dynamic("local text"));
    EXPECT_EQ(loader->bytesTotal, -1) << "a local load leaves the counts alone";
    // The upper-case scheme is expected to be taken as a file name, so the load fails as a local
    // open.
    loader->load(rt::make<nme::URLRequest>(String("HTTP://not/a/network/address")));
    EXPECT_EQ(seen->events.back(), "ioError:Could not open file \"HTTP://not/a/network/address\"");
    EXPECT_FALSE(URLLoader::hasActive());
    std::filesystem::remove(path);
}

TEST(URLLoader, NetworkLoadsReportStatusProgressAndData) {
    // The length argument keeps the embedded NUL, so the body is 7 bytes.
    nettest::ScriptedPeer peer({reply(200, "", std::string("bin\0ary", 7))});
    auto loader = rt::make<URLLoader>();
    loader->dataFormat = nme::URLLoaderDataFormat::Binary;
    auto seen = watch(loader);
    auto request = rt::make<nme::URLRequest>(String(peer.url("/data")));
    request->cookieString = String("a=1; b=2");
    loader->load(request);
    // A network load stays registered until polling ends it.
    EXPECT_TRUE(URLLoader::hasActive());
    pollUntilEnded(*seen);
    ASSERT_FALSE(seen->events.empty());
    EXPECT_EQ(seen->events.front(), "httpStatus:200");
    EXPECT_EQ(seen->events.back(), "complete");
    auto* bytes = loader->data.as<nme::ByteArray>();
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->get_length(), 7) << "binary bodies keep their bytes";
    EXPECT_EQ(loader->bytesLoaded, 7);
    EXPECT_EQ(loader->getCookies()->items().size(), 2u);
    EXPECT_NE(peer.request.find("Cookie: a=1; b=2\r\n"), std::string::npos);
    // The loader may still be registered just after "complete", so polling goes on until it drops
    // out.
    pollWhile(URLLoader::hasActive, std::chrono::seconds(2), "no active load");
    EXPECT_FALSE(URLLoader::hasActive());
}

TEST(URLLoader, ProgressComesInSteps) {
    // The client reports each kilobyte; the main thread hears of a step per 64 KB and the last.
    const std::string body(1 << 20, 'x');
    nettest::ScriptedPeer peer({reply(200, "", body)});
    auto loader = rt::make<URLLoader>();
    auto seen = watch(loader);
    loader->load(rt::make<nme::URLRequest>(String(peer.url("/big"))));
    pollUntilEnded(*seen);
    // 1 MiB in 64 KB steps gives at most 16 steps plus the last report, hence the bound of 17.
    const auto progress = std::count(seen->events.begin(), seen->events.end(), "progress");
    EXPECT_GE(progress, 2);
    EXPECT_LE(progress, 17);
    EXPECT_EQ(loader->bytesLoaded, int(body.size()));
    EXPECT_EQ(seen->events.back(), "complete");
}

TEST(URLLoader, TheClientsCallbacksDoNothingOnceTheLoadIsOver) {
    // The client stays reachable from scripts as `loader.http`; its callbacks outlive the load.
    nettest::ScriptedPeer peer({reply(200, "", "done")});
    auto loader = rt::make<URLLoader>();
    auto seen = watch(loader);
    loader->load(rt::make<nme::URLRequest>(String(peer.url("/once"))));
    pollUntilEnded(*seen);
    pollWhile(URLLoader::hasActive, std::chrono::seconds(2), "no active load");
    ASSERT_FALSE(URLLoader::hasActive());
    const auto before = seen->events;
    Ref<Http> http = loader->http;
    // Each callback gets the same two arguments whatever its kind; after the load none may
    // dispatch an event or register a load again.
    for (const Dynamic& callback : {http->onError, http->onStatus, http->onData, http->onResponseProgress}) {
        const Dynamic args[] = {Dynamic(500), Dynamic(1)};
        if (!callback.isNull()) rt::callFunction(callback, rt::Args(args, 2));
    }
    for (int i = 0; i < 5; ++i) URLLoader::nmePollData();
    EXPECT_EQ(seen->events, before);
    EXPECT_FALSE(URLLoader::hasActive());
}

TEST(URLLoader, FailingStatusAndRedirects) {
    {
        nettest::ScriptedPeer peer({reply(404, "", "missing")});
        // The constructor that takes a request starts the load itself, with no call to load().
        auto loader = rt::make<URLLoader>(rt::make<nme::URLRequest>(String(peer.url("/x"))));
        auto seen = watch(loader);
        pollUntilEnded(*seen);
        EXPECT_EQ(seen->events.front(), "httpStatus:404");
        EXPECT_EQ(seen->events.back(), "ioError:HTTP status code 404");
    }
    {
        nettest::ScriptedPeer target({reply(200, "", "arrived")});
        // The target is created first so its URL can go into the redirect's Location header.
        nettest::ScriptedPeer first({reply(302, "Location: " + target.url("/final") + "\r\n", "")});
        auto request = rt::make<nme::URLRequest>(String(first.url("/start")));
        request->cookieString = String("secret=1");
        request->credentials = String("user:pw");
        request->authType = 1;
        auto loader = rt::make<URLLoader>();
        auto seen = watch(loader);
        loader->load(request);
        pollUntilEnded(*seen);
        EXPECT_EQ(seen->events.back(), "complete");
        EXPECT_EQ(loader->data, Dynamic("arrived"));
        // The expected header carries the credentials text exactly as set.
        EXPECT_NE(first.request.find("Authorization: Basic user:pw\r\n"), std::string::npos);
        EXPECT_EQ(target.request.rfind("GET /final HTTP/1.1", 0), 0u);
        // The target listens on a different port, so it is another origin.
        EXPECT_EQ(target.request.find("Cookie:"), std::string::npos) << "another origin gets no cookies";
        EXPECT_EQ(target.request.find("Authorization:"), std::string::npos) << "nor the credentials";
    }
}

// A redirect is followed from the main loop, where nothing catches: what the next request
// refuses (a header the script set once the load had begun) ends the load as an ioError.
TEST(URLLoader, ARedirectTheNextRequestRefusesFailsTheLoad) {
    nettest::ScriptedPeer first({reply(302, "Location: /next\r\n", "")});
    auto request = rt::make<nme::URLRequest>(String(first.url("/start")));
    request->requestHeaders = rt::make<rt::Array>();
    auto loader = rt::make<URLLoader>();
    auto seen = watch(loader);
    loader->load(request);
    // The header is added after load() has returned, so only the redirected request carries the CR
    // LF value.
    request->requestHeaders->push(Dynamic(rt::make<nme::URLRequestHeader>(String("X-Bad"), String("a\r\nb"))));
    pollUntilEnded(*seen);
    ASSERT_FALSE(seen->events.empty());
    EXPECT_EQ(seen->events.back().rfind("ioError:Invalid header", 0), 0u) << seen->events.back();
}

// A local load of anything but a regular file fails with what it is, unread.
TEST(URLLoader, LocalLoadsOfDevicesFail) {
    auto loader = rt::make<URLLoader>();
    auto seen = watch(loader);
    // Reading /dev/zero would never end; the load must fail from the file's kind alone.
    loader->load(rt::make<nme::URLRequest>(String("/dev/zero")));
    EXPECT_EQ(seen->events, std::vector<std::string>{
                                "ioError:Could not read file /dev/zero: a character device, not a regular file"});
}

TEST(URLLoader, ResolvesRelativeLocations) {
    struct Case {
        const char* base;
        const char* ref;
        const char* expected;
    };
    // Examples: "d" against ".../a/b/c?q" replaces the last segment and drops the query;
    // "../../../../x" stops at the root; "c:d/e" has its own scheme and stays as it is, while
    // "./c:d" is a path.
    const Case cases[] = {
        {"http://h:81/a/b/c?q", "d", "http://h:81/a/b/d"},
        {"http://h/a/b/c", "../d", "http://h/a/d"},
        {"http://h/a/b/c", "/x/./y", "http://h/x/y"},
        {"https://h/a", "//other/p", "https://other/p"},
        {"http://h/a/b", "?q=1", "http://h/a/b?q=1"},
        {"http://h/a/b", "../../../../x", "http://h/x"},
        {"http://h/a", "ftp://x/y", "ftp://x/y"},
        {"http://h/a", "data:text/plain,x", "data:text/plain,x"},
        {"http://h/a/b", "c:d/e", "c:d/e"},
        {"http://h/a/b", "./c:d", "http://h/a/c:d"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(URLLoader::resolveReference(String(c.base), String(c.ref)).str(), c.expected) << c.ref;
}
