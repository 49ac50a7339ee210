#pragma once
// Repeating timers of the main loop's poll step. Any thread may start or stop one; they fire on
// the thread that runs the poll step. Time comes from one replaceable clock, so a virtual clock
// drives them in tests and headless runs.
#include <functional>
#include <memory>

#include "runtime/core/Class.hpp"

namespace nme {

class PollTimer : public rt::Object {
    RT_CLASS(PollTimer)
public:
    using Clock = std::function<double()>;  // milliseconds

    // First tick periodMs after now, then every periodMs.
    PollTimer(double periodMs, std::function<void()> run);
    ~PollTimer() override;
    void stop();
    bool isRunning() const;
    // The next tick comes `ms` from now (from within its own run too), then every period again.
    void runIn(double ms);

    // Runs every timer that is due, each at most once per call.
    static void runDue();
    // Milliseconds until the next timer is due (a large number when none runs).
    static double timeToNext();
    static double now();
    static void setClock(Clock clock);  // null: the monotonic clock

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace nme
