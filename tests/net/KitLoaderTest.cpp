// The display kit's Loader fetches network addresses through the URL loader and shows the image.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "kit/display/Loader.hpp"
#include "kit/events/IOErrorEvent.hpp"
#include "kit/raster/ImageCodec.hpp"
#include "net/URLLoader.hpp"
#include "runtime/thread/MainThread.hpp"
#include "support/ScriptedPeer.hpp"

using rt::Dynamic;
using rt::String;

namespace {

// Encodes a 3 by 2 surface of one colour as PNG bytes, giving a real image whose size the load
// test can check.
std::string png3x2() {
    auto bytes = nme::encodePng(nme::Surface(3, 2, 0xff00ff00u));
    return std::string(bytes.begin(), bytes.end());
}

// Builds a whole HTTP/1.1 answer with an exact Content-Length, so the body's end is known without
// closing the connection.
std::string reply(const std::string& status, const std::string& body) {
    return "HTTP/1.1 " + status + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// The loader's events as "type" or "ioError(text)", each followed by a blank.
std::shared_ptr<std::string> record(nme::Loader& loader) {
    // The log is shared with both listeners, so it outlives this function and keeps the events in
    // the order they fire.
    auto log = std::make_shared<std::string>();
    for (const char* t : {"complete", "ioError"})
        nme::listen(*loader.get_contentLoaderInfo(), String(t), [log](nme::Event& e) {
            *log += e.type.str();
            if (auto* io = dynamic_cast<nme::IOErrorEvent*>(&e)) *log += "(" + io->text.str() + ")";
            *log += " ";
        });
    return log;
}

// Runs poll steps until no network load is active and the main thread's queue is drained (bounded).
void settle() {
    // At most 5000 rounds with 1 ms sleeps. The i > 2 guard forces at least four rounds, so events
    // already posted to the main thread are delivered even if no load looks active yet.
    for (int i = 0; i < 5000; ++i) {
        // Polling advances network loads; runPending then delivers what they posted to the main
        // thread.
        kestrin::net::URLLoader::nmePollData();
        rt::MainThread::runPending();
        if (!kestrin::net::URLLoader::hasActive() && i > 2) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

}  // namespace

TEST(KitLoader, ShowsAnImageFetchedFromTheNetwork) {
    // The peer answers with the scripted reply, and peer.request keeps what the client sent.
    nettest::ScriptedPeer peer({reply("200 OK", png3x2())});
    auto loader = rt::make<nme::Loader>();
    auto log = record(*loader);
    loader->load(Dynamic(rt::make<nme::URLRequest>(String(peer.url("/pic.png")))), Dynamic());
    // Events are only delivered during settle, never from inside load itself.
    EXPECT_EQ(*log, "") << "nothing is told before load returns";
    settle();
    EXPECT_EQ(*log, "complete ");
    // The first 22 bytes are the request line up to its CR.
    EXPECT_EQ(peer.request.substr(0, 22), "GET /pic.png HTTP/1.1\r");
    ASSERT_TRUE(loader->get_content());
    EXPECT_EQ(loader->get_numChildren(), 1);
    // The width and height come from the decoded PNG, so they must be 3 and 2.
    EXPECT_EQ(loader->get_contentLoaderInfo()->width, 3);
    EXPECT_EQ(loader->get_contentLoaderInfo()->height, 2);
    EXPECT_EQ(loader->get_contentLoaderInfo()->contentType.str(), "image/png");
}

TEST(KitLoader, NetworkFailuresAreIoErrors) {
    struct Case {
        const char* name;
        std::string answer;
        std::string expected;
    };
    // Each case gives the server's answer and how the ioError text must begin. "<url>" stands for
    // the peer's address, which changes per peer.
    const Case cases[] = {
        {"missing", reply("404 Not Found", "gone"), "Error #2035: URL Not Found: <url> (HTTP status code 404)"},
        {"not an image", reply("200 OK", "plain text"), "Error #2124: Loaded file is an unknown type."},
    };
    for (const Case& c : cases) {
        nettest::ScriptedPeer peer({c.answer});
        auto loader = rt::make<nme::Loader>();
        auto log = record(*loader);
        // Here load gets a plain String rather than a URLRequest.
        loader->load(Dynamic(String(peer.url("/x.png"))), Dynamic());
        settle();
        std::string expected = c.expected;
        if (size_t at = expected.find("<url>"); at != std::string::npos) expected.replace(at, 5, peer.url("/x.png"));
        // rfind with position 0 is 0 only when the log begins with this ioError, so it must be the
        // first event.
        EXPECT_EQ(log->rfind("ioError(" + expected, 0), 0u) << c.name << ": " << *log;
        EXPECT_EQ(log->find("complete"), std::string::npos) << c.name;
        EXPECT_FALSE(loader->get_content()) << c.name;
    }
}

TEST(KitLoader, AClosedOrReplacedFetchTellsNothing) {
    const auto png = png3x2();
    {
        // The script starts with "<pause>" before the answer, and the test expects close to leave
        // no event at all.
        nettest::ScriptedPeer peer({"<pause>", reply("200 OK", png)});
        auto loader = rt::make<nme::Loader>();
        auto log = record(*loader);
        loader->load(Dynamic(String(peer.url("/closed.png"))), Dynamic());
        loader->close();
        settle();
        EXPECT_EQ(*log, "") << "a closed load";
        EXPECT_FALSE(loader->get_content());
    }
    nettest::ScriptedPeer peer({"<pause>", reply("200 OK", "late, and not an image")});
    auto loader = rt::make<nme::Loader>();
    auto log = record(*loader);
    loader->load(Dynamic(String(peer.url("/first.png"))), Dynamic());
    // loadBytes replaces the pending network load. The late answer is not an image and would log
    // an ioError if it were still reported.
    loader->loadBytes(rt::make<nme::ByteArray>(png.data(), png.size()), Dynamic());
    settle();
    EXPECT_EQ(*log, "complete ") << "only the bytes' load is told";
    EXPECT_TRUE(loader->get_content());
}
