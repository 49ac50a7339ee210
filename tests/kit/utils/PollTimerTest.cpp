#include <gtest/gtest.h>

#include <vector>

#include "kit/utils/PollTimer.hpp"

namespace nme {
namespace {

// A timer moved on from within its own tick keeps the new time, then its period again.
TEST(PollTimer, RunInMovesTheNextTickThenThePeriodGoesOn) {
    double now = 1000;
    PollTimer::setClock([&now] { return now; });
    std::vector<double> ticks;
    rt::Ref<PollTimer> timer;
    timer = rt::make<PollTimer>(100, [&] {
        ticks.push_back(now);
        if (ticks.size() == 1) timer->runIn(5);
    });
    for (now = 1000; now <= 1300; now += 1) PollTimer::runDue();
    timer->runIn(-3);  // never before now
    EXPECT_EQ(PollTimer::timeToNext(), 0);
    PollTimer::runDue();
    timer->stop();
    PollTimer::setClock(nullptr);
    EXPECT_EQ(ticks, (std::vector<double>{1100, 1105, 1205, 1301}));
}

}  // namespace
}  // namespace nme
