#pragma once
// The kit's loop, headless on the virtual clock, for the script-mode tests that need frames
// and injected input.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ScriptDocument.hpp"
#include "kit/app/InputInjection.hpp"
#include "kit/app/Lib.hpp"
#include "kit/app/SnapshotFile.hpp"
#include "runtime/core/Function.hpp"

// Runs `frames` frames of a 100 x 100 white stage, the last written to `snapshot` (none when
// empty); `onLoaded` runs once the stage is there.
inline int runHeadless(int frames, const std::string& snapshot, std::function<void()> onLoaded) {
    setenv("KESTRIN_HEADLESS", "1", 1);
    setenv("KESTRIN_VIRTUAL_CLOCK", "1", 1);
    setenv("KESTRIN_FRAMES", std::to_string(frames).c_str(), 1);
    setenv("KESTRIN_SNAPSHOT", snapshot.c_str(), 1);
    nme::Lib::setExitAtEnd(false);
    auto fn = rt::makeFunction(0, [onLoaded](rt::Args) {
        onLoaded();
        return rt::Dynamic();
    });
    return nme::Lib::create(rt::Dynamic(fn), 100, 100, 50, 0xffffff, nme::Lib::RESIZABLE, rt::String("svg"),
                            rt::Dynamic(), rt::Dynamic());
}

struct Click {
    int x, y;
};

// The document in script mode on that stage for 6 frames, its pictures awaited after the first
// render (relative ones read from `folder`), then clicked at each point in turn; the last frame.
// `inspect` sees the document before it goes.
inline nme::Surface clickedFrame(const std::string& name, const std::string& svg, const std::vector<Click>& clicks,
                                 const std::function<void(ScriptDocument&)>& inspect = {},
                                 const std::string& folder = {}) {
    const std::string snapshot = testing::TempDir() + "svg_script_" + name + ".png";
    std::unique_ptr<ScriptDocument> d;
    runHeadless(6, snapshot, [&] {
        d = std::make_unique<ScriptDocument>(svg, nme::Lib::get_stage(), folder);
        EXPECT_TRUE(d->awaitImages()) << name << ": the pictures did not arrive";
        for (const Click& c : clicks) {
            nme::inject::mouseMove(c.x, c.y);
            nme::inject::mouseButton(0, true, c.x, c.y);
            nme::inject::mouseButton(0, false, c.x, c.y);
        }
    });
    nme::Surface frame = nme::test::readSnapshot(snapshot);
    if (d && inspect) inspect(*d);
    d.reset();
    return frame;
}
