/*
 * Checks the Timer class against a virtual clock. VirtualClock hands PollTimer its own millisecond
 * counter, and each advance moves that counter and runs whatever timers are due, so ticks fire
 * only inside advance. Log turns the timer and timerComplete events and the start and stop hooks
 * into one string of letters, so each test can compare a whole sequence at once. The tests cover
 * the fields reflection lists, the delay range, repeat counts, stop, reset and delay changes, the
 * session flag passed to bindHooks, and a running timer outliving its last reference.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "kit/utils/Timer.hpp"
#include "runtime/core/Class.hpp"
#include "runtime/core/Error.hpp"
#include "runtime/core/Function.hpp"
#include "runtime/core/Reflect.hpp"

namespace nme {
namespace {

// The clock lambda captures this, so the destructor clears it before the object goes away and no
// later read reaches a destroyed counter.
struct VirtualClock {
    double ms = 0;
    VirtualClock() {
        PollTimer::setClock([this] { return ms; });
    }
    ~VirtualClock() { PollTimer::setClock(nullptr); }
    void advance(double by) {
        ms += by;
        // runDue is the only place due ticks fire here. For example, a timer of delay 10 started
        // at 0 ticks during the advance that takes ms from 5 to 15.
        PollTimer::runDue();
    }
};

// Records ticks, completion and both hooks into one string.
struct Log {
    std::string text;
    // Logs T for each timer event, C for timerComplete, + for the start hook and - for the stop
    // hook. The hooks are one-argument functions returning null.
    void attach(Timer& t) {
        listen(t, rt::String("timer"), [this](Event&) { text += 'T'; });
        listen(t, rt::String("timerComplete"), [this](Event&) { text += 'C'; });
        t.__onTimerStart = rt::Dynamic(rt::makeFunction(1, [this](rt::Args) {
            text += '+';
            return rt::Dynamic();
        }));
        t.__onTimerStop = rt::Dynamic(rt::makeFunction(1, [this](rt::Args) {
            text += '-';
            return rt::Dynamic();
        }));
    }
};

TEST(Timer, ListsSixFieldsAndKeepsTheRestReachable) {
    auto t = rt::make<Timer>(10.0);
    const rt::Dynamic timer(t);
    // Only these six names are listed, yet the hook set below is still written and read through
    // setField and getField.
    EXPECT_EQ(rt::toString(rt::Dynamic(rt::Reflect::fields(timer))),
              "[currentCount,delay,repeatCount,running,_delay,timer]");
    rt::setField(timer, rt::String("__onTimerStart"),
                 rt::Dynamic(rt::makeFunction(1, [](rt::Args) { return rt::Dynamic(); })));
    EXPECT_FALSE(rt::getField(timer, rt::String("__onTimerStart")).isNull());
    EXPECT_TRUE(rt::getField(timer, rt::String("nmeEventMap")).isNull());
}

TEST(Timer, RefusesBadDelays) {
    const double bad[] = {-1, std::nan(""), std::numeric_limits<double>::infinity()};
    // Negative, NaN and infinite delays all throw the same error while 0 is accepted, so a delay
    // must be finite and at least zero.
    for (double d : bad) {
        try {
            Timer t(d);
            FAIL() << d;
        } catch (const rt::Thrown& e) {
            EXPECT_EQ(std::string(e.what()), "The delay specified is negative or not a finite number") << d;
        }
    }
    EXPECT_NO_THROW(Timer t(0));
}

TEST(Timer, RepeatCountSequenceAndHooks) {
    VirtualClock clock;
    auto t = rt::make<Timer>(10, 3);
    Log log;
    log.attach(*t);
    t->start();
    // Trace with delay 10 and repeat count 3: at 5 only the start hook has run. The advances to 15
    // and 25 tick once each. At 35 the last repeat calls the stop hook before its final tick and
    // timerComplete, giving "+TT-TC", and the later advances add nothing.
    clock.advance(5);
    EXPECT_EQ(log.text, "+");
    for (int i = 0; i < 5; ++i) clock.advance(10);
    EXPECT_EQ(log.text, "+TT-TC");
    EXPECT_FALSE(t->running);
    EXPECT_EQ(t->currentCount, 3);
    EXPECT_FALSE(t->timer);
}

TEST(Timer, StopResetAndDelayHooks) {
    VirtualClock clock;
    auto t = rt::make<Timer>(10);
    Log log;
    log.attach(*t);
    // On a timer that never started, stop, reset and set_delay call no hook.
    t->stop();
    t->reset();
    t->set_delay(20);
    EXPECT_EQ(log.text, "");
    EXPECT_FALSE(t->running);
    t->start();
    // A second start while running is ignored, so only one + is logged.
    t->start();
    clock.advance(20);
    // Changing the delay of a running timer restarts it, logging - then +. It keeps currentCount,
    // which reaches 2 after the next tick.
    t->set_delay(5);
    EXPECT_EQ(log.text, "+T-+");
    clock.advance(5);
    t->stop();
    EXPECT_EQ(t->currentCount, 2);
    t->start();
    // reset on a running timer calls the stop hook and sets currentCount back to 0.
    t->reset();
    EXPECT_EQ(t->currentCount, 0);
    EXPECT_EQ(log.text, "+T-+T-+-");
}

// A timer of an ended session calls no hook and never ticks again: started afterwards it does
// not run, and one running when the session ended stops at its next tick.
TEST(Timer, ATimerOfAnEndedSessionNeitherStartsNorTicks) {
    VirtualClock clock;
    // The timer reads this shared flag, and the test flips it to end the session.
    auto alive = std::make_shared<std::atomic<bool>>(true);
    auto t = rt::make<Timer>(10);
    Log log;
    log.attach(*t);
    t->bindHooks(alive);
    t->start();
    t->stop();
    alive->store(false);
    t->start();
    EXPECT_FALSE(t->running);
    clock.advance(10);
    t->stop();
    EXPECT_EQ(log.text, "+-");
    // After the session ended, the stored start hook is dropped.
    EXPECT_TRUE(t->__onTimerStart.isNull());

    auto running = rt::make<Timer>(10);
    Log ticks;
    ticks.attach(*running);
    auto owner = std::make_shared<std::atomic<bool>>(true);
    running->bindHooks(owner);
    running->start();
    owner->store(false);
    // The tick at 10 finds the owner gone and stops the timer without a timer event or the stop
    // hook.
    clock.advance(30);
    EXPECT_FALSE(running->running);
    EXPECT_EQ(ticks.text, "+");
}

TEST(Timer, ARunningTimerLivesOnItsOwnUntilStopped) {
    VirtualClock clock;
    int ticks = 0;
    rt::WeakRef<Timer> weak;
    {
        auto t = rt::make<Timer>(10, 2);
        listen(*t, rt::String("timer"), [&](Event&) { ++ticks; });
        t->start();
        weak = rt::WeakRef<Timer>(t);
    }
    clock.advance(10);
    // After one of two repeats, something other than the test still holds the running timer.
    EXPECT_FALSE(weak.expired());
    clock.advance(10);  // the last repeat stops it
    EXPECT_EQ(ticks, 2);
    // Stopping released that hold, so the timer is destroyed.
    EXPECT_TRUE(weak.expired());
}

}  // namespace
}  // namespace nme
