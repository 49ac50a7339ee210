#pragma once
// How a run of the kit's loop is set up from the environment: headless (no display, or
// KESTRIN_HEADLESS=1), a frame count after which the run ends (KESTRIN_FRAMES), a snapshot of
// the stage written after the last frame (KESTRIN_SNAPSHOT), and the virtual clock
// (KESTRIN_VIRTUAL_CLOCK=1: every frame advances time by exactly one frame period).
#include <string>

namespace nme {

struct RunOptions {
    bool headless = false;
    long frames = -1;  // below 0: until the window closes
    std::string snapshot;
    bool virtualClock = false;

    static RunOptions fromEnvironment();
};

}  // namespace nme
