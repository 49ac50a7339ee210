#include "net/PageWatch.hpp"

namespace kestrin::net {

PageWatch::~PageWatch() {
    {
        std::lock_guard<std::mutex> g(lock_);
        quit_ = true;
    }
    changed_.notify_all();
    if (watcher_.joinable()) watcher_.join();
}

void PageWatch::begin(double limitSeconds, std::function<void()> stop, const void* owner) {
    std::function<void()> stopNow;
    bool wake = false;
    {
        std::lock_guard<std::mutex> g(lock_);
        running_ = true;
        runner_ = std::this_thread::get_id();
        owner_ = owner;
        outcome_ = Outcome::finished;
        limited_ = limitSeconds > 0;
        if (limited_)
            deadline_ = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(limitSeconds));
        if (stopping_) {
            outcome_ = Outcome::stopped;
            stopNow = std::move(stop);
        } else {
            stop_ = std::move(stop);
        }
        if (limited_ && !watcher_.joinable()) watcher_ = std::thread([this] { watch(); });
        // The watcher looks again at wakeAt_ by itself: only an earlier deadline needs it now.
        wake = limited_ && deadline_ < wakeAt_;
    }
    if (wake) changed_.notify_all();
    if (stopNow) stopNow();
}

PageWatch::Outcome PageWatch::end() {
    std::function<void()> done;  // released outside the lock: it may hold the session
    std::lock_guard<std::mutex> g(lock_);
    running_ = false;
    owner_ = nullptr;
    done = std::move(stop_);
    stop_ = nullptr;
    return outcome_;
}

void PageWatch::stopAll() {
    std::function<void()> stop;
    {
        std::lock_guard<std::mutex> g(lock_);
        stopping_ = true;
        if (running_ && stop_ && runner_ != std::this_thread::get_id()) {
            outcome_ = Outcome::stopped;
            stop = std::move(stop_);
            stop_ = nullptr;
        }
    }
    changed_.notify_all();
    if (stop) stop();
}

void PageWatch::abandon(const void* owner) {
    std::function<void()> stop;
    {
        std::lock_guard<std::mutex> g(lock_);
        if (!running_ || !stop_ || !owner || owner_ != owner) return;
        outcome_ = Outcome::abandoned;
        stop = std::move(stop_);
        stop_ = nullptr;
    }
    stop();
}

void PageWatch::watch() {
    std::unique_lock<std::mutex> g(lock_);
    while (!quit_) {
        const bool watching = running_ && limited_ && stop_;
        if (watching && Clock::now() >= deadline_) {
            outcome_ = Outcome::timedOut;
            std::function<void()> stop = std::move(stop_);
            stop_ = nullptr;
            g.unlock();
            stop();
            g.lock();
            continue;
        }
        // Until the running page's deadline, or the last page's: each later page's comes after
        // it, so pages that begin meanwhile need not wake the watcher.
        if (watching) wakeAt_ = deadline_;
        else if (wakeAt_ <= Clock::now()) wakeAt_ = Clock::time_point::max();
        if (wakeAt_ == Clock::time_point::max()) changed_.wait(g);
        else changed_.wait_until(g, wakeAt_);
    }
}

}  // namespace kestrin::net
