#include <gtest/gtest.h>

#include <string>

#include "kit/utils/LateLibrary.hpp"

namespace nme {
namespace {

struct Table {};

int loads = 0;
const Table* failingLoad(std::string& why) {
    ++loads;
    why = "not here";
    return nullptr;
}

// A library that cannot be had is tried once; every later ask gets the first reason.
TEST(LateCalls, AFailedLoadIsTriedOnceAndKeepsItsReason) {
    LateCalls<Table> calls(failingLoad);
    EXPECT_EQ(calls.ifLoaded(), nullptr);
    for (int i = 0; i < 2; ++i) {
        const char* why = "";
        EXPECT_EQ(calls.get(&why), nullptr);
        EXPECT_STREQ(why, "not here");
    }
    EXPECT_EQ(loads, 1);
}

}  // namespace
}  // namespace nme
