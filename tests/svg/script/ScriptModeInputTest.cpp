// Script mode with real Lua and real input: clicks, wheel and keys injected into a headless run
// reach the element handlers, and what the handlers change is drawn again in place.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>

#include "HeadlessRun.hpp"
#include "ScriptDocument.hpp"
#include "kit/app/InputInjection.hpp"
#include "kit/app/Lib.hpp"
#include "kit/app/SnapshotFile.hpp"
#include "kit/events/KeyboardEvent.hpp"
#include "kit/events/MouseEvent.hpp"
#include "runtime/core/Function.hpp"

namespace {

TEST(ScriptModeInput, AClickRunsTheHandlerAndItsChangeIsRedrawn) {
    const std::string snapshot = testing::TempDir() + "svg_script_click.png";
    std::unique_ptr<ScriptDocument> d;
    // The document is built inside the run, on the run's own stage, so the input injected below
    // reaches its sprites; d is declared outside so that its Lua globals can still be read once
    // the run has ended.
    runHeadless(6, snapshot, [&] {
        d = std::make_unique<ScriptDocument>(R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100">
          <rect id="button" x="10" y="10" width="40" height="40" fill="#ff0000"
                onclick="clicks = (clicks or 0) + 1; kind = evt.type; this:setAttribute('fill', '#00ff00')"/>
        </svg>)svg",
                                             nme::Lib::get_stage());
        // The move comes first so that the pointer already rests on the rectangle when the press
        // and release arrive at (30, 30); together they make the click whose handler runs.
        nme::inject::mouseMove(30, 30);
        nme::inject::mouseButton(0, true, 30, 30);
        nme::inject::mouseButton(0, false, 30, 30);
    });
    ASSERT_TRUE(d);
    EXPECT_EQ(d->global("clicks"), "1");
    EXPECT_EQ(d->global("kind"), "click");
    nme::Surface frame = nme::test::readSnapshot(snapshot);
    ASSERT_EQ(frame.width, 100);
    // 0xff00ff00 is opaque green, the fill the handler set, read from the snapshot taken during
    // the run.
    EXPECT_EQ(frame.at(30, 30), 0xff00ff00u);  // drawn green after the click
    // (80, 80) lies outside the square from 10 to 50, so it keeps the white background.
    EXPECT_EQ(frame.at(80, 80), 0xffffffffu);
    // Resetting here runs the destructor, which takes the root off the stage and terminates the
    // Lua engine while the test is still running.
    d.reset();
}

// One rectangle covers the whole document, so both the wheel and the press at (20, 30) land on it.
TEST(ScriptModeInput, WheelRecordsCarryTheWheelFieldsAndPressesDoNot) {
    std::unique_ptr<ScriptDocument> d;
    runHeadless(5, "", [&] {
        d = std::make_unique<ScriptDocument>(R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100">
          <rect x="0" y="0" width="100" height="100"
                onmousewheel="wheel = evt.wheelDelta .. ',' .. evt.wheelDeltaX .. ',' .. evt.wheelDeltaY .. ',' .. evt.type"
                onmousedown="pressWheel = tostring(evt.wheelDelta) .. ',' .. evt.clientX .. ',' .. evt.screenY"/>
        </svg>)svg",
                                             nme::Lib::get_stage());
        nme::inject::mouseMove(20, 30);
        // A step of -3 reaches the handler as -120 in wheelDelta and wheelDeltaY, with wheelDeltaX
        // at 0.
        nme::inject::mouseWheel(-3);
        nme::inject::mouseButton(0, true, 20, 30);
    });
    ASSERT_TRUE(d);
    EXPECT_EQ(d->global("wheel"), "-120,0,-120,mousewheel");
    // A press has no wheelDelta, so tostring gives nil, while clientX and screenY still carry the
    // pointer's 20 and 30.
    EXPECT_EQ(d->global("pressWheel"), "nil,20,30");
    d.reset();
}

TEST(ScriptModeInput, TabAndShiftTabMoveTheFocusWithFocusEvents) {
    std::unique_ptr<ScriptDocument> d;
    runHeadless(8, "", [&] {
        d = std::make_unique<ScriptDocument>(
            R"svg(<svg xmlns="http://www.w3.org/2000/svg" id="svg" width="100" height="100"
              onkeydown="keys = (keys or '') .. 'root:' .. evt.keyCode .. ':' .. tostring(evt.target.id) .. ';'">
          <rect id="first" x="0" y="0" width="20" height="20"
                onfocus="log = (log or '') .. 'focus:first;'" onfocusin="log = log .. 'in:first:' .. tostring(evt.bubbles) .. ';'"
                onfocusout="log = log .. 'out:first;'"/>
          <rect id="second" x="30" y="0" width="20" height="20" onfocus="log = log .. 'focus:second;'"
                onkeydown="keys = (keys or '') .. 'second:' .. evt.target.id .. ':' .. evt.currentTarget.id .. ';'"/>
          <rect id="third" x="60" y="0" width="20" height="20" onfocus="log = log .. 'focus:third;'"/>
        </svg>)svg",
            nme::Lib::get_stage());
        // Tab handling goes through the renderer's keyboard handler, attached to the stage by
        // hand; the lambda keeps a raw pointer that is valid only while d lives.
        auto* renderer = d->renderer.get();
        nme::listen(*nme::Lib::get_stage(), rt::String("keyDown"), [renderer](nme::Event& e) {
            renderer->globalKeyboardDownEvent(static_cast<nme::KeyboardEvent&>(e));
        });
        nme::inject::key(true, 9);  // first
        nme::inject::key(true, 9);  // second
        nme::inject::key(true, 65);  // a key on the second
        // The third argument holds shift down.
        nme::inject::key(true, 9, true);  // back to first
        nme::inject::key(true, 9, true);  // wraps to third
    });
    ASSERT_TRUE(d);
    EXPECT_EQ(d->global("log"),
              "focus:first;in:first:true;out:first;focus:second;focus:first;in:first:true;out:first;focus:third;");
    // Each key reaches the focused element's own handler first and then bubbles to the root; the
    // first Tab targets the svg because nothing has focus yet.
    EXPECT_EQ(d->global("keys"),
              "root:9:svg;root:9:first;second:second:second;root:65:second;second:second:second;root:9:second;"
              "root:9:first;");
    // Shift-Tab from first wraps round to the last rectangle.
    EXPECT_EQ(d->focus().get_activeDOMElement()->id.str(), "third");
    d.reset();
}

}  // namespace
