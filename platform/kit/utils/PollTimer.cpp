#include "kit/utils/PollTimer.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <vector>

#include "runtime/core/ClassBuilder.hpp"

namespace nme {

struct PollTimer::State {
    double period;
    double next;
    bool running = true;
    std::function<void()> run;
};

namespace {

std::mutex timersLock;  // leaf: never held while a timer runs
// Lives as long as the process and is never destroyed: a timer still running at exit stays
// reachable from it instead of turning into a cycle with its owner (the closure holds the owner,
// the owner its timer) while static destructors run.
std::vector<std::shared_ptr<PollTimer::State>>& timers() {
    static auto* list = new std::vector<std::shared_ptr<PollTimer::State>>();
    return *list;
}
// A set clock is read and replaced under its lock: timers are made on script threads while the
// main loop swaps the clock of a test run.
std::mutex clockLock;
std::atomic<bool> clockSet{false};
PollTimer::Clock& clock() {
    static PollTimer::Clock c;
    return c;
}

}  // namespace

double PollTimer::now() {
    if (clockSet.load(std::memory_order_acquire)) {
        std::lock_guard<std::mutex> g(clockLock);
        if (auto& c = clock()) return c();
    }
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

void PollTimer::setClock(Clock c) {
    Clock old;
    std::lock_guard<std::mutex> g(clockLock);
    old.swap(clock());
    clock() = std::move(c);
    clockSet.store(bool(clock()), std::memory_order_release);
}

PollTimer::PollTimer(double periodMs, std::function<void()> run) : state_(std::make_shared<State>()) {
    state_->period = std::max(0.0, periodMs);
    state_->next = now() + state_->period;
    state_->run = std::move(run);
    std::lock_guard<std::mutex> g(timersLock);
    timers().push_back(state_);
}

PollTimer::~PollTimer() { stop(); }

void PollTimer::stop() {
    std::lock_guard<std::mutex> g(timersLock);
    state_->running = false;
    auto& list = timers();
    list.erase(std::remove(list.begin(), list.end(), state_), list.end());
}

void PollTimer::runIn(double ms) {
    const double at = now() + std::max(0.0, ms);
    std::lock_guard<std::mutex> g(timersLock);
    state_->next = at;
}

bool PollTimer::isRunning() const {
    std::lock_guard<std::mutex> g(timersLock);
    return state_->running;
}

void PollTimer::runDue() {
    const double t = now();
    std::vector<std::shared_ptr<State>> due;
    {
        std::lock_guard<std::mutex> g(timersLock);
        for (auto& s : timers())
            if (s->next <= t) {
                due.push_back(s);
                s->next += s->period;
                if (s->next <= t) s->next = t + std::max(s->period, 1e-3);
            }
    }
    for (auto& s : due) {
        std::function<void()> run;
        {
            std::lock_guard<std::mutex> g(timersLock);
            if (!s->running) continue;  // stopped by an earlier timer of this round
            run = s->run;
        }
        run();
    }
}

double PollTimer::timeToNext() {
    const double t = now();
    double best = 1e9;
    std::lock_guard<std::mutex> g(timersLock);
    for (auto& s : timers()) best = std::min(best, s->next - t);
    return std::max(0.0, best);
}

RT_REGISTER(PollTimer, "nme.utils.PollTimer", [](rt::ClassBuilder<PollTimer>& b) {
    // Started and stopped from any thread; its state is the poll step's, under its lock.
    b.threadUse(rt::ThreadUse::AnyThread);
    b.method<&PollTimer::stop>("stop").property<&PollTimer::isRunning>("running");
});

}  // namespace nme
