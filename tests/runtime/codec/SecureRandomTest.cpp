/*
 * Checks secureRandomBytes: the requested length comes back, zero gives an empty result, the
 * output is varied and fresh on each call, and eight threads drawing concurrently each end with a
 * different value.
 */
#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "runtime/codec/SecureRandom.hpp"

using namespace rt;

namespace {

TEST(SecureRandom, GivesTheAskedLengthAndFreshBytes) {
    EXPECT_TRUE(secureRandomBytes(0).empty());
    // Larger than one generator request.
    const auto big = secureRandomBytes(5000);
    ASSERT_EQ(big.size(), 5000u);
    std::set<uint8_t> distinct(big.begin(), big.end());
    // 5000 uniformly random bytes almost surely cover far more than 200 of the 256 possible
    // values, so a small distinct count points to a stuck or repeating generator.
    EXPECT_GT(distinct.size(), 200u);
    EXPECT_NE(secureRandomBytes(32), secureRandomBytes(32));
}

TEST(SecureRandom, ThreadsDrawDistinctValues) {
    std::vector<std::vector<uint8_t>> drawn(8);
    std::vector<std::thread> threads;
    for (auto& slot : drawn)
        threads.emplace_back([&slot] {
            // Each thread overwrites its own slot, so only the hundredth draw is kept; threads
            // never share a slot, so no lock is needed.
            for (int i = 0; i < 100; ++i) slot = secureRandomBytes(16);
        });
    for (auto& t : threads) t.join();
    std::set<std::vector<uint8_t>> distinct(drawn.begin(), drawn.end());
    EXPECT_EQ(distinct.size(), drawn.size());
}

}  // namespace
