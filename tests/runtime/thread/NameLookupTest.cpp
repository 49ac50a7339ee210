// Look-ups that a silent name service holds: their callers leave at their time limit, at most
// kLookupThreads of them wait in the service, the ones still queued when their callers left are
// never asked, and the late answers are dropped (the sanitizer builds see any use after free).
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <vector>

#include "HeldNameService.hpp"
#include "runtime/net/NameLookup.hpp"

using namespace std::chrono_literals;

TEST(NameLookups, ASilentNameServiceHoldsBoundedThreadsAndItsLateAnswersAreDropped) {
    constexpr int callers = 3 * rt::net::kLookupThreads;
    held_names::hold();
    const int askedBefore = held_names::asked();
    std::vector<std::future<bool>> left;
    // The limit only has to outlast the threads' start: the first look-ups reach the service.
    for (int i = 0; i < callers; ++i)
        left.push_back(
            std::async(std::launch::async, [] { return !rt::net::lookUpIPv4("caller.held", 1500).has_value(); }));
    EXPECT_TRUE(held_names::waitForWaiting(rt::net::kLookupThreads, 5s));
    for (auto& f : left) EXPECT_TRUE(f.get());
    EXPECT_EQ(held_names::waiting(), rt::net::kLookupThreads);

    held_names::answer();
    EXPECT_TRUE(held_names::waitForWaiting(0, 5s));
    EXPECT_EQ(held_names::asked() - askedBefore, rt::net::kLookupThreads);

    // The threads are free again.
    const auto found = rt::net::lookUpIPv4("again.held", 5000);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->s_addr, htonl(INADDR_LOOPBACK));
}
