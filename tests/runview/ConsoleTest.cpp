// The run view's console: message cutting and the log cap, the layout and scrolling of real text
// fields, its input guards and its exit button.
#include <gtest/gtest.h>

#include "app/Env.hpp"
#include "kit/events/MouseEvent.hpp"
#include "lua/LuaJIT.hpp"
#include "runtime/core/Function.hpp"
#include "runview/Console.hpp"
#include "runview/RunView.hpp"
#include "support/ThrownText.hpp"

namespace {

using kestrin::Env;
using kestrin::runview::Console;
using kestrin::runview::RunView;

// Helpers for long inputs: n copies of one byte, or a piece such as one four-byte character
// repeated n times.
std::string repeat(char c, size_t n) { return std::string(n, c); }
std::string times(const std::string& piece, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += piece;
    return out;
}

// The notice a message gets when it reaches the log cap; the 1000000 in it matches the cap passed
// at the messageText call below.
const std::string kFull = " ...\nMAXIMUM LOG SIZE EXCEEDED. (1000000 CHARACTERS). CLEAR LOG TO CONTINUE ...";

TEST(ConsoleMessages, CuttingAndTheSizeCap) {
    // The notice is counted in characters into the expected log size, so a cut message adds 2000
    // plus its length.
    const std::string notice = Console::kTruncatedNotice;
    const int noticeLength = int(notice.size());
    struct Case {
        const char* what;
        std::string message;
        int logSizeBefore;
        // An empty optional means messageText must return nothing, meaning the message is dropped.
        std::optional<std::string> shown;  // nothing: dropped
        int logSizeAfter;
    } cases[] = {
        {"short", "hello", 0, "hello", 5},
        {"exactly the limit", repeat('a', 2000), 0, repeat('a', 2000), 2000},
        {"one past the limit", repeat('a', 2001), 0, repeat('a', 2000) + notice, 2000 + noticeLength},
        {"cut by characters, not bytes", repeat('a', 1999) + "\xC3\xA9\xC3\xA9", 0,
         repeat('a', 1999) + "\xC3\xA9" + notice, 2000 + noticeLength},
        {"CR LF becomes LF, a lone CR stays", "a\r\nb\rc", 0, "a\nb\rc", 5},
        {"the message that passes the cap is cut to reach it", "abcdef", 999997, "abc" + kFull, 1000003},
        {"a message that just fills the cap", "abc", 999997, "abc", 1000000},
        {"at the cap, the next one still shows", "", 1000000, "", 1000000},
        {"past the cap everything is dropped", "x", 1000001, std::nullopt, 1000001},
        {"bytes that are not UTF-8 count as one character each",
         "a\xFF"
         "b",
         0,
         "a\xEF\xBF\xBD"
         "b",
         3},
        // only the head of a long message is read; what it shows is the same
        {"a 50 MB message", repeat('a', 50000000), 0, repeat('a', 2000) + notice, 2000 + noticeLength},
        {"long four-byte characters", times("\xF0\x9F\x98\x80", 3000), 0, times("\xF0\x9F\x98\x80", 2000) + notice,
         2000 + noticeLength},
        {"long CR LF runs", times("\r\n", 3000), 0, repeat('\n', 2000) + notice, 2000 + noticeLength},
    };
    // This pins the notice at 61 characters, so a change to kTruncatedNotice shows up here before
    // the table cases. In the table, "abcdef" at 999997 keeps three characters to reach 1000000,
    // and its size after is 999997 + 6 = 1000003. A log exactly at the cap still shows the next
    // message, and only one past it (1000001) drops.
    EXPECT_EQ(2000 + noticeLength, 2061);
    for (const auto& c : cases) {
        // The arguments are the raw text, the log size before it and the cap. The result holds the
        // shown text and the new log size.
        auto shown = Console::messageText(rt::String(c.message), c.logSizeBefore, 1000000);
        // ASSERT ends the test on a drop mismatch, so the dereferences below never touch an empty
        // optional.
        ASSERT_EQ(shown.has_value(), c.shown.has_value()) << c.what;
        if (!shown) continue;
        EXPECT_EQ(shown->text.str(), *c.shown) << c.what;
        EXPECT_EQ(shown->logSize, c.logSizeAfter) << c.what;
    }
}

// A console on a stage of its own, fed through the print function and pumped frame by frame.
class ConsoleOnStage : public ::testing::Test {
protected:
    // The panel is put on the stage before build, so the console lays out against the 500 by 800
    // stage. The exit callback only counts how often it is called.
    void SetUp() override {
        stage = rt::make<nme::Stage>(500, 800, 0xffffff);
        logger = rt::make<rt::Deque>();
        // The deque is the queue the console reads from each frame; say() fills it.
        console = rt::make<Console>(stage, logger, [this] { ++exits; });
        auto panel = rt::make<nme::Sprite>();
        stage->addChild(panel);
        console->build(panel, 500, 800);
    }
    void TearDown() override { console->destroy(); }

    // A LogMessage record as the run view's print function queues it.
    void say(const rt::Dynamic& message, int type = 0) {
        // The record is an anonymous object with message and type fields; type 1 is later drawn
        // red.
        logger->add(rt::Dynamic(rt::makeAnon({{"message", message}, {"type", rt::Dynamic(type)}})));
    }
    void frames(int n) {
        // Each broadcast is one frame, and the console takes at most one queued record per frame.
        for (int i = 0; i < n; ++i) stage->broadcast(rt::String("enterFrame"));
    }
    // The i-th shown message, in the order it was taken from the queue.
    nme::TextField& message(int i) { return *console->messages->get(i).as<nme::TextField>(); }
    // The height left for messages: the console height less the mm(9) band at the top, which the
    // wheel test treats as header, and the mm(3) band below.
    double area() const { return console->consoleHeight - console->mm(9) - console->mm(3); }
    // Builds a bubbling, non-cancelable event with the button state and wheel delta. The stage
    // point is set and marked placed, so the console reads stageX and stageY rather than local
    // coordinates.
    rt::Ref<nme::MouseEvent> mouse(const char* type, double x, double y, int delta = 0, bool down = false) {
        auto e =
            rt::make<nme::MouseEvent>(rt::String(type), true, false, 0, 0, nullptr, false, false, false, down, delta);
        // As the kit's input sends it: the pointer's stage point, placed.
        e->stageX = x;
        e->stageY = y;
        e->stagePlaced = true;
        return e;
    }

    rt::Ref<nme::Stage> stage;
    rt::Ref<rt::Deque> logger;
    rt::Ref<Console> console;
    int exits = 0;
};

TEST_F(ConsoleOnStage, PanelGeometryFollowsTheStage) {
    // The panel's x is a tenth of the stage width and its width four fifths (50 and 400 here). It
    // sits a third of the height up from the bottom and is 160 high.
    EXPECT_DOUBLE_EQ(console->consoleSprite->get_x(), 50);
    EXPECT_DOUBLE_EQ(console->consoleSprite->get_y(), 800 - 800 / 3.0);
    EXPECT_DOUBLE_EQ(console->consoleWidth, 400);
    EXPECT_DOUBLE_EQ(console->consoleHeight, 160);
    // The clear button sits after one 7 mm button and two 1 mm gaps.
    EXPECT_DOUBLE_EQ(console->btnClearLog->get_x(), 2 * console->mm(1) + console->mm(7));
    EXPECT_EQ(console->btnSwitchToEdit->get_width(), console->mm(7));

    // A moved panel goes back on a real resize; the same size again changes nothing.
    console->consoleSprite->set_x(7);
    // A resize event with an unchanged stage size leaves the dragged x of 7 alone.
    stage->dispatchEvent(rt::make<nme::Event>(rt::String("resize")));
    EXPECT_EQ(console->consoleSprite->get_x(), 7);
    // A new size of 600 by 300 lays the panel out again: x 60, width 480, y 300 - 100 = 200.
    stage->setSize(600, 300);
    EXPECT_DOUBLE_EQ(console->consoleSprite->get_x(), 60);
    EXPECT_DOUBLE_EQ(console->consoleSprite->get_y(), 200);
    EXPECT_DOUBLE_EQ(console->consoleWidth, 480);
    // A small stage keeps room for the header, one button row and the footer.
    stage->setSize(100, 50);
    // Here the height is floored at mm(7) + mm(9) + mm(3) instead of following the stage.
    EXPECT_DOUBLE_EQ(console->consoleHeight, console->mm(7) + console->mm(9) + console->mm(3));
}

TEST_F(ConsoleOnStage, FirstMessageCounterColoursAndClear) {
    // While the log is empty, the counter is hidden and the clear button is half transparent.
    EXPECT_FALSE(console->txtCounter->get_visible());
    EXPECT_EQ(console->btnClearLog->get_alpha(), 0.5);
    say(rt::Dynamic(rt::String("one")));
    // A record whose message is null is dropped, which is why only three messages appear after the
    // frames below.
    say(rt::Dynamic());  // a record without text is dropped
    say(rt::Dynamic(rt::String("failed")), 1);
    // Any type other than 1 is drawn black, as the colour checks below show for type 7.
    say(rt::Dynamic(rt::String("three")), 7);
    frames(1);  // one message per frame
    ASSERT_EQ(console->messages->length(), 1u);
    EXPECT_EQ(message(0).get_y(), 0);
    EXPECT_EQ(console->txtCounter->get_text().str(), "1");
    EXPECT_TRUE(console->txtCounter->get_visible());
    EXPECT_EQ(console->btnClearLog->get_alpha(), 1);
    // Five more frames drain the three remaining records; the null one is skipped, so three fields
    // remain.
    frames(5);
    ASSERT_EQ(console->messages->length(), 3u);
    EXPECT_EQ(message(1).get_text().str(), "failed");
    EXPECT_EQ(message(0).get_textColor(), 0x000000);
    EXPECT_EQ(message(1).get_textColor(), 0xFF0000);
    EXPECT_EQ(message(2).get_textColor(), 0x000000);
    // Fewer than fit: stacked from the top.
    EXPECT_EQ(message(1).get_y(), message(0).get_textHeight() + 2);

    // The click is dispatched straight at the button; clearing empties the array, the log sprite
    // and the size, hides the counter and dims the button again.
    console->btnClearLog->dispatchEvent(rt::make<nme::MouseEvent>(rt::String("click")));
    EXPECT_EQ(console->messages->length(), 0u);
    EXPECT_EQ(console->consoleLogSprite->get_numChildren(), 0);
    EXPECT_EQ(console->txtCounter->get_text().str(), "0");
    EXPECT_FALSE(console->txtCounter->get_visible());
    EXPECT_EQ(console->btnClearLog->get_alpha(), 0.5);
    EXPECT_EQ(console->consoleLogSize, 0);
    // -1 is the index the console holds when no message is shown.
    EXPECT_EQ(console->visibleMessaegIndex, -1);
}

TEST_F(ConsoleOnStage, AFullLogDropsMessagesUntilCleared) {
    // With a cap of 10, "123456" takes 6, "789abc" is cut to "789a" to reach 10 and gets the
    // notice, and "dropped" arrives past the cap.
    console->consoleLogMaxSize = 10;
    say(rt::Dynamic(rt::String("123456")));
    say(rt::Dynamic(rt::String("789abc")));
    say(rt::Dynamic(rt::String("dropped")));
    frames(3);
    ASSERT_EQ(console->messages->length(), 2u);
    EXPECT_EQ(message(1).get_text().str(),
              "789a ...\nMAXIMUM LOG SIZE EXCEEDED. (10 CHARACTERS). CLEAR LOG TO CONTINUE ...");
    // Clearing resets the log size, so the cap no longer drops messages.
    console->clearLog();
    say(rt::Dynamic(rt::String("back")));
    frames(1);
    ASSERT_EQ(console->messages->length(), 1u);
    EXPECT_EQ(message(0).get_text().str(), "back");
}

TEST_F(ConsoleOnStage, NewestAtTheBottomAndScrollingStopsAtBothEnds) {
    const int n = 30;
    for (int i = 0; i < n; ++i) say(rt::Dynamic(rt::String("line " + std::to_string(i))));
    frames(n);
    auto& last = message(n - 1);
    const double th = last.get_textHeight();
    ASSERT_GT(th, 0);
    // The newest message is anchored to the bottom of the area with a 2-pixel margin.
    EXPECT_DOUBLE_EQ(last.get_y(), area() - th - 2);  // bottom-anchored
    EXPECT_GT(console->visibleMessaegIndex, 0);  // the oldest ones scrolled off the top
    // Messages scrolled out of the area are taken off the display list, so the log sprite holds
    // fewer than 30 children.
    EXPECT_EQ(message(0).parentLink(), nullptr);
    EXPECT_LT(console->consoleLogSprite->get_numChildren(), n);

    // Scrolling down far, in steps: the first message stops at the top edge.
    for (int i = 0; i < 40; ++i) console->scrollConsoleLog(50);
    EXPECT_EQ(console->visibleMessaegIndex, 0);
    EXPECT_DOUBLE_EQ(message(0).get_y(), 0);
    EXPECT_NE(message(0).parentLink(), nullptr);
    EXPECT_EQ(last.parentLink(), nullptr);  // below the area

    // Scrolling up far, in steps: the last message stays parked just above the top edge.
    for (int i = 0; i < 40; ++i) console->scrollConsoleLog(-50);
    EXPECT_EQ(console->visibleMessaegIndex, n - 1);
    EXPECT_DOUBLE_EQ(last.get_y(), -2 - th);
    EXPECT_NE(last.parentLink(), nullptr);
    EXPECT_EQ(console->consoleLogSprite->get_numChildren(), 1);
}

TEST_F(ConsoleOnStage, WheelScrollsOnlyOverTheMessageAreaAndIsAlwaysStopped) {
    for (int i = 0; i < 30; ++i) say(rt::Dynamic(rt::String("line " + std::to_string(i))));
    frames(30);
    int stageWheels = 0;
    // This listener is added after the console's own, so it only counts if the console lets the
    // wheel event go on to later listeners on the same sprite.
    nme::listen(*console->consoleSprite, rt::String("mouseWheel"), [&](nme::Event&) { ++stageWheels; });
    const double x = console->consoleSprite->get_x() + 20, top = console->consoleSprite->get_y();
    const double before = message(29).get_y();
    // A wheel over the header band, 2 pixels below the panel top, scrolls nothing.
    console->consoleSprite->dispatchEvent(mouse("mouseWheel", x, top + 2, 1));  // header
    EXPECT_EQ(message(29).get_y(), before);
    console->consoleSprite->dispatchEvent(mouse("mouseWheel", x, top + console->mm(9) + 5, 1));
    // One wheel step moves the messages by 7 pixels.
    EXPECT_DOUBLE_EQ(message(29).get_y(), before + 7);
    EXPECT_EQ(stageWheels, 0);  // stopped before any later listener
}

TEST_F(ConsoleOnStage, DraggingMovesThePanelAndKeepsPressesFromTheStage) {
    int scriptPresses = 0;
    nme::listen(*stage, rt::String("mouseDown"), [&](nme::Event&) { ++scriptPresses; });
    const double x = console->consoleSprite->get_x() + 100, y = console->consoleSprite->get_y() + 2;
    // A press on the panel's header starts a drag and is kept from the stage's listener.
    console->consoleSprite->dispatchEvent(mouse("mouseDown", x, y));  // the header band of the panel itself
    EXPECT_EQ(scriptPresses, 0);
    stage->dispatchEvent(mouse("mouseMove", x + 30, y - 10, 0, true));
    // A move of 30 pixels right while the button is down moves the panel from 50 to 80.
    EXPECT_DOUBLE_EQ(console->consoleSprite->get_x(), 80);
    stage->dispatchEvent(mouse("mouseUp", x + 30, y - 10));
    // Elsewhere on the stage the script hears its presses.
    stage->dispatchEvent(mouse("mouseDown", 5, 5));
    EXPECT_EQ(scriptPresses, 1);
}

TEST(ConsoleInRun, TheExitButtonEndsTheRunOnItsFirstClick) {
    kestrin::LuaJIT::initialize();
    auto stage = rt::make<nme::Stage>(320, 240, 0x101010);
    kestrin::lua::LuaManager::setRealStage(stage);
    std::vector<std::vector<int>> calls;
    // The exit callback gets three arguments, which are recorded as ints so that the calls can be
    // compared.
    auto view = rt::make<RunView>(rt::Dynamic(rt::makeFunction(3, [&](rt::Args a) {
        calls.push_back({rt::arg(a, 0).asInt(), rt::arg(a, 1).asBool(), rt::arg(a, 2).asBool()});
        return rt::Dynamic();
    })));
    view->switchToRunMode(true);
    Console* console = kestrin::runview::consoleOf(*view);
    ASSERT_TRUE(console);
    // Run mode with a console puts two children on the stage, and the view's consoleSprite is the
    // console's own.
    EXPECT_EQ(stage->get_numChildren(), 2);  // the stage proxy, the console above it
    EXPECT_EQ(console->consoleSprite, view->consoleSprite);
    view->runLua(rt::String("print('hello from the run')"), rt::String("/Main.lua"));
    auto exit = console->btnSwitchToEdit;
    for (int i = 0; i < 3; ++i) stage->broadcast(rt::String("enterFrame"));
    ASSERT_GE(console->messages->length(), 1u);
    exit->dispatchEvent(rt::make<nme::MouseEvent>(rt::String("click")));
    // The second click must not end the run a second time; only one call is expected below.
    exit->dispatchEvent(rt::make<nme::MouseEvent>(rt::String("click")));
    // The exit completes on a later frame, so frames are pumped until the callback has run, at
    // most five.
    for (int i = 0; i < 5 && calls.empty(); ++i) stage->broadcast(rt::String("enterFrame"));
    EXPECT_EQ(calls, (std::vector<std::vector<int>>{{0, 0, 1}}));
    EXPECT_EQ(stage->get_numChildren(), 0);
    EXPECT_FALSE(kestrin::runview::consoleOf(*view));
    EXPECT_FALSE(view->consoleSprite);
    // After exit, the console is gone from the stage and the view, and its stage mouseDown
    // listener is removed.
    EXPECT_FALSE(stage->hasEventListener(rt::String("mouseDown")));
    kestrin::lua::LuaManager::setRealStage(nullptr);
}

// The console's fields and operations are named on the run view: the shown console's, else the
// values of a run view without one.
TEST(ConsoleInRun, ItsFieldsAreTheRunViewsByName) {
    kestrin::LuaJIT::initialize();
    auto stage = rt::make<nme::Stage>(320, 240, 0x101010);
    kestrin::lua::LuaManager::setRealStage(stage);
    auto view = rt::make<RunView>(rt::Dynamic());
    const rt::Dynamic self(view);
    auto field = [&](const char* name) { return rt::getField(self, rt::String(name)); };
    // With no console shown, the fields read as defaults: cap 1000000, index -1, size 0, a null
    // button and an empty messages array.
    EXPECT_EQ(field("consoleLogMaxSize").asInt(), 1000000);
    EXPECT_EQ(field("visibleMessaegIndex").asInt(), -1);
    EXPECT_EQ(field("consoleLogSize").asInt(), 0);
    EXPECT_TRUE(field("btnClearLog").isNull());
    EXPECT_EQ(field("messages").as<rt::Array>()->length(), 0u);
    // Writing a console field with no console throws an error whose text contains "no console".
    EXPECT_NE(
        thrownText([&] { rt::setField(self, rt::String("consoleLogMaxSize"), rt::Dynamic(5)); }).find("no console"),
        std::string::npos);

    view->switchToRunMode(true);
    Console* console = kestrin::runview::consoleOf(*view);
    ASSERT_TRUE(console);
    EXPECT_EQ(field("btnSwitchToEdit").asObject(), console->btnSwitchToEdit.get());
    EXPECT_EQ(field("consoleWidth").asFloat(), console->consoleWidth);
    // Once the console exists, writes by name go to the console itself.
    rt::setField(self, rt::String("consoleLogMaxSize"), rt::Dynamic(5));
    EXPECT_EQ(console->consoleLogMaxSize, 5);
    rt::callMethod(self, rt::String("drawConsole"), rt::Args());
    view->clearRunMode(0, false, true);
    // The console is torn down over later frames, after which the fields read as defaults again.
    for (int i = 0; i < 5 && kestrin::runview::consoleOf(*view); ++i) stage->broadcast(rt::String("enterFrame"));
    EXPECT_EQ(field("consoleLogMaxSize").asInt(), 1000000);
    kestrin::lua::LuaManager::setRealStage(nullptr);
}

}  // namespace
