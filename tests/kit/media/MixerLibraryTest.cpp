/*
 * Checks the mixer library loader. The installed mixer opens, each call in the KESTRIN_MIXER_CALLS
 * list resolves, and later calls return the same table. A missing file, or a library without the
 * mixer's calls, returns null with a readable reason.
 */
#include <gtest/gtest.h>

#include <string>

#include "kit/media/MixerLibrary.hpp"

using namespace nme::audio;

TEST(MixerLibrary, OpensTheInstalledMixerWithEveryCall) {
    const char* why = "";
    const MixerCalls* mix = mixer(&why);
    ASSERT_NE(mix, nullptr) << why;
    EXPECT_EQ(mixer(), mix);  // opened once
// The list macro expands this check once per field and symbol pair, so a failure names the missing
// symbol.
#define KESTRIN_EXPECT_FOUND(field, symbol) EXPECT_NE(mix->field, nullptr) << #symbol;
    KESTRIN_MIXER_CALLS(KESTRIN_EXPECT_FOUND)
#undef KESTRIN_EXPECT_FOUND
}

TEST(MixerLibrary, AMissingFileOrCallIsAReasonNotACrash) {
    std::string why;
    EXPECT_EQ(loadMixer("libkestrin-no-such-mixer.so.0", why), nullptr);
    EXPECT_NE(why.find("cannot be loaded"), std::string::npos) << why;
    why.clear();
    // A library that exists but is no mixer.
    EXPECT_EQ(loadMixer("libz.so.1", why), nullptr);
    EXPECT_NE(why.find("lacks Mix_Init"), std::string::npos) << why;
}
