#include "net/PageWatch.hpp"

namespace kestrin::net {

struct PageWatch::State {
    std::mutex lock;
    std::condition_variable changed;
    std::function<void()> stop;  // the running page's, until it ends or is stopped
    bool running = false;
    std::thread::id runner;  // the thread running the page
    const void* owner = nullptr;
    bool limited = false;
    Clock::time_point deadline;
    Clock::time_point wakeAt = Clock::time_point::max();  // when the watcher looks again by itself
    Outcome outcome = Outcome::finished;
    bool stopping = false;
    bool quit = false;
};

PageWatch::PageWatch() : state_(std::make_shared<State>()) {}

PageWatch::~PageWatch() {
    {
        std::lock_guard<std::mutex> g(state_->lock);
        state_->quit = true;
    }
    state_->changed.notify_all();
    std::lock_guard<std::mutex> g(watcherLock_);
    if (!watcher_.joinable()) return;
    if (watcher_.get_id() == std::this_thread::get_id()) watcher_.detach();  // it ends on its own
    else watcher_.join();
}

void PageWatch::begin(double limitSeconds, std::function<void()> stop, const void* owner) {
    State& s = *state_;
    std::function<void()> stopNow;
    bool wake = false;
    bool startWatcher = false;
    {
        std::lock_guard<std::mutex> g(s.lock);
        s.running = true;
        s.runner = std::this_thread::get_id();
        s.owner = owner;
        s.outcome = Outcome::finished;
        s.limited = limitSeconds > 0;
        if (s.limited)
            s.deadline =
                Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(limitSeconds));
        if (s.stopping) {
            s.outcome = Outcome::stopped;
            stopNow = std::move(stop);
        } else {
            s.stop = std::move(stop);
        }
        startWatcher = s.limited;
        // The watcher looks again at wakeAt by itself: only an earlier deadline needs it now.
        wake = s.limited && s.deadline < s.wakeAt;
    }
    if (startWatcher) {
        std::lock_guard<std::mutex> g(watcherLock_);
        if (!watcher_.joinable()) watcher_ = std::thread([state = state_] { watch(state); });
    }
    if (wake) s.changed.notify_all();
    if (stopNow) stopNow();
}

PageWatch::Outcome PageWatch::end() {
    State& s = *state_;
    std::function<void()> done;  // released outside the lock: it may hold the session
    std::lock_guard<std::mutex> g(s.lock);
    s.running = false;
    s.owner = nullptr;
    done = std::move(s.stop);
    s.stop = nullptr;
    return s.outcome;
}

void PageWatch::stopAll() {
    State& s = *state_;
    std::function<void()> stop;
    {
        std::lock_guard<std::mutex> g(s.lock);
        s.stopping = true;
        if (s.running && s.stop && s.runner != std::this_thread::get_id()) {
            s.outcome = Outcome::stopped;
            stop = std::move(s.stop);
            s.stop = nullptr;
        }
    }
    s.changed.notify_all();
    if (stop) stop();
}

void PageWatch::abandon(const void* owner) {
    State& s = *state_;
    std::function<void()> stop;
    {
        std::lock_guard<std::mutex> g(s.lock);
        if (!s.running || !s.stop || !owner || s.owner != owner) return;
        s.outcome = Outcome::abandoned;
        stop = std::move(s.stop);
        s.stop = nullptr;
    }
    stop();
}

void PageWatch::watch(const std::shared_ptr<State>& state) {
    State& s = *state;
    std::unique_lock<std::mutex> g(s.lock);
    while (!s.quit) {
        const bool watching = s.running && s.limited && s.stop;
        if (watching && Clock::now() >= s.deadline) {
            s.outcome = Outcome::timedOut;
            std::function<void()> stop = std::move(s.stop);
            s.stop = nullptr;
            g.unlock();
            stop();
            stop = nullptr;  // what it holds (the page's session, the watch itself) goes outside the lock
            g.lock();
            continue;
        }
        // Until the running page's deadline, or the last page's: each later page's comes after
        // it, so pages that begin meanwhile need not wake the watcher.
        if (watching) s.wakeAt = s.deadline;
        else if (s.wakeAt <= Clock::now()) s.wakeAt = Clock::time_point::max();
        if (s.wakeAt == Clock::time_point::max()) s.changed.wait(g);
        else s.changed.wait_until(g, s.wakeAt);
    }
}

}  // namespace kestrin::net
