/*
 * Checks that the SDL wrapper loads its library only when something needs it. Queries such as
 * ifOpen, video and modifierState answer empty and leave the library unmapped. open maps it once
 * and finds every listed entry point, and load gives a reason for a missing file or one without
 * SDL_Init.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "kit/sdl/SdlLibrary.hpp"

namespace nme {
namespace {

// RTLD_NOLOAD asks only whether the library is already mapped and loads nothing, so this probe
// does not change what it tests.
bool sdlMapped() { return ::dlopen(sdl::kLibraryFile, RTLD_NOW | RTLD_NOLOAD) != nullptr; }

TEST(SdlLibrary, OpensOnFirstNeedWithEveryCall) {
    // Asking about state before anything needed SDL loads nothing.
    EXPECT_EQ(sdl::ifOpen(), nullptr);
    EXPECT_EQ(sdl::video(), nullptr);
    EXPECT_EQ(sdl::modifierState(), KMOD_NONE);
    EXPECT_FALSE(sdlMapped());

    const char* why = "";
    const sdl::Calls* calls = sdl::open(&why);
    ASSERT_NE(calls, nullptr) << why;
    EXPECT_TRUE(sdlMapped());
    EXPECT_EQ(sdl::open(), calls);  // opened once
    EXPECT_EQ(sdl::ifOpen(), calls);
#define KESTRIN_EXPECT_FOUND(field, symbol) EXPECT_NE(calls->field, nullptr) << #symbol;
    KESTRIN_SDL_CALLS(KESTRIN_EXPECT_FOUND)
#undef KESTRIN_EXPECT_FOUND
    EXPECT_EQ(sdl::video(), nullptr);  // open, but no window started its video part
}

TEST(SdlLibrary, AFileThatIsNoSdlIsAReason) {
    std::string why;
    EXPECT_EQ(sdl::load("libkestrin-no-such-sdl.so.0", why), nullptr);
    EXPECT_EQ(why.rfind("SDL cannot be loaded: ", 0), 0u) << why;
    why.clear();
    EXPECT_EQ(sdl::load("libz.so.1", why), nullptr);
    EXPECT_EQ(why, "SDL libz.so.1 lacks SDL_Init");
}

}  // namespace
}  // namespace nme
