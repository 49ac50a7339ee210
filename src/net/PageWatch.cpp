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

void PageWatch::begin(double limitSeconds, std::function<void()> stop) {
    std::function<void()> stopNow;
    {
        std::lock_guard<std::mutex> g(lock_);
        running_ = true;
        runner_ = std::this_thread::get_id();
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
    }
    changed_.notify_all();
    if (stopNow) stopNow();
}

PageWatch::Outcome PageWatch::end() {
    std::function<void()> done;  // released outside the lock: it may hold the session
    std::lock_guard<std::mutex> g(lock_);
    running_ = false;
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

void PageWatch::watch() {
    std::unique_lock<std::mutex> g(lock_);
    while (!quit_) {
        if (!running_ || !limited_ || !stop_) {
            changed_.wait(g);
            continue;
        }
        if (Clock::now() < deadline_) {
            changed_.wait_until(g, deadline_);
            continue;
        }
        outcome_ = Outcome::timedOut;
        std::function<void()> stop = std::move(stop_);
        stop_ = nullptr;
        g.unlock();
        stop();
        g.lock();
    }
}

}  // namespace kestrin::net
