/*
 * Exercises the net objects through direct calls and through reflection as scripts use them.
 * URLVariables decodes a query into fields, encodes it back, and refuses a malformed source
 * without changing what it held. URLRequest is built by class name to check its defaults and
 * headers. NetConnection reports each connect attempt as a netStatus event, delivered only when
 * the main thread's queue runs.
 */
#include <gtest/gtest.h>

#include "kit/net/NetConnection.hpp"
#include "kit/net/URLRequest.hpp"
#include "kit/net/URLVariables.hpp"
#include "runtime/core/Reflect.hpp"
#include "runtime/core/Type.hpp"
#include "runtime/thread/MainThread.hpp"
#include "support/ThrownText.hpp"

using namespace nme;

namespace {

// Converts any runtime value to std::string through the runtime's own toString, so arrays print in
// script form.
std::string text(const rt::Dynamic& v) { return rt::toString(v).str(); }

}  // namespace

TEST(URLVariables, DecodeThenEncodeRoundTrips) {
    // The source has a "+" for a space, a percent-escaped UTF-8 letter, an empty value and a name
    // given twice.
    auto vars = rt::make<URLVariables>("name=J%C3%BCrgen+M&empty=&tag=a&tag=b%26c");
    rt::Dynamic v(vars);
    EXPECT_EQ(text(rt::Reflect::field(v, "name")), "J\xc3\xbcrgen M");
    EXPECT_EQ(text(rt::Reflect::field(v, "empty")), "");
    // A repeated name becomes an array whose items are decoded one by one, printed here as
    // [a,b&c].
    EXPECT_EQ(text(rt::Reflect::field(v, "tag")), "[a,b&c]");
    // Encoding writes a space as %20, not "+", and emits one pair per array item.
    EXPECT_EQ(vars->toString().str(), "name=J%C3%BCrgen%20M&empty=&tag=a&tag=b%26c");

    auto back = rt::make<URLVariables>(vars->toString());
    EXPECT_EQ(back->toString().str(), vars->toString().str());

    // Fields set by a script are variables too; methods stay methods.
    auto fresh = rt::make<URLVariables>();
    // Fields set by a script are escaped on encoding: the space becomes %20, the "=" becomes %3D,
    // and the number 3 becomes "3".
    rt::Reflect::setField(rt::Dynamic(fresh), "q", rt::Dynamic(rt::String("a b=c")));
    rt::Reflect::setField(rt::Dynamic(fresh), "n", 3);
    EXPECT_EQ(fresh->toString().str(), "q=a%20b%3Dc&n=3");
    EXPECT_TRUE(rt::Reflect::isFunction(rt::Reflect::field(rt::Dynamic(fresh), "decode")));
    // Only the two fields set here count, not the methods.
    EXPECT_EQ(rt::Reflect::fields(rt::Dynamic(fresh))->length(), 2u);
}

TEST(URLVariables, MalformedSourceIsRefusedAndKeepsWhatWasThere) {
    auto vars = rt::make<URLVariables>("a=1");
    // The valid pair b=2 is not kept either, so decode checks the whole source before changing any
    // field.
    EXPECT_EQ(thrownText([&] { vars->decode("b=2&justaword"); }),
              "Error #2101: The String passed to URLVariables.decode() must be a URL-encoded query string "
              "containing name/value pairs.");
    EXPECT_EQ(vars->toString().str(), "a=1");
}

TEST(URLRequest, ConventionalDefaultsAndHeaders) {
    // The constructor arguments go as a one-item array holding the url.
    auto req = rt::Type::createInstance(rt::Type::resolveClass("nme.net.URLRequest"),
                                        rt::Dynamic(rt::make<rt::Array>(std::vector<rt::Dynamic>{"http://x/"})));
    EXPECT_EQ(text(rt::Reflect::field(req, "url")), "http://x/");
    EXPECT_EQ(text(rt::Reflect::field(req, "method")), "GET");
    EXPECT_EQ(text(rt::Reflect::field(req, "contentType")), "application/x-www-form-urlencoded");
    EXPECT_TRUE(rt::Reflect::field(req, "userAgent").isNull());
    EXPECT_TRUE(rt::Reflect::field(req, "followRedirects").asBool());
    EXPECT_EQ(rt::Reflect::field(req, "authType").asInt(), 0);
    EXPECT_EQ(text(rt::Reflect::field(req, "cookieString")), "");
    req.as<URLRequest>()->setRequestHeader("X-A", "1");
    auto headers = rt::Reflect::field(req, "requestHeaders");
    EXPECT_EQ(text(rt::Reflect::field(headers.as<rt::Array>()->get(0), "name")), "X-A");
}

TEST(NetConnection, OnlyLocalConnectionsAreMade) {
    auto conn = rt::make<NetConnection>();
    std::vector<std::string> codes;
    auto listener = rt::makeFunction(1, [&](rt::Args a) -> rt::Dynamic {
        auto info = rt::Reflect::field(a[0], "info");
        codes.push_back(text(rt::Reflect::field(info, "code")) + "/" + text(rt::Reflect::field(info, "level")));
        return {};
    });
    conn->addEventListener("netStatus", rt::Dynamic(listener));
    // The empty address succeeds and the remote rtmp address fails at error level, in call order,
    // leaving the connection unconnected.
    conn->connect(rt::String());
    conn->connect("rtmp://media.example/app");
    EXPECT_TRUE(codes.empty());  // reported from the main loop, not from inside the call
    rt::MainThread::runPending();
    EXPECT_EQ(codes,
              (std::vector<std::string>{"NetConnection.Connect.Success/status", "NetConnection.Connect.Failed/error"}));
    EXPECT_FALSE(conn->connected);
}
