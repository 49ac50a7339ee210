#pragma once
// The socket server's worker's queue of jobs, first in, first out; any thread may push.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace kestrin::net {

class WorkerQueue {
public:
    void push(std::function<void()> job) {
        {
            std::lock_guard<std::mutex> g(lock_);
            jobs_.push_back(std::move(job));
        }
        ready_.notify_one();
    }
    // The next job; an empty one when `millis` (unless negative) pass first.
    std::function<void()> pop(int millis) {
        std::unique_lock<std::mutex> g(lock_);
        auto ready = [&] { return !jobs_.empty(); };
        if (millis < 0) ready_.wait(g, ready);
        else if (!ready_.wait_for(g, std::chrono::milliseconds(millis), ready)) return {};
        auto job = std::move(jobs_.front());
        jobs_.pop_front();
        return job;
    }

private:
    std::mutex lock_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> jobs_;
};

}  // namespace kestrin::net
