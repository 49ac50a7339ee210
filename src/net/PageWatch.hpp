#pragma once
// Watches the one page a page server runs at a time: a page that runs past the server's time
// limit, or one still running when the server stops, has its session stopped from here, so no
// page holds the server for the rest of the run.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace kestrin::net {

class PageWatch {
public:
    enum class Outcome { finished, timedOut, stopped, abandoned };

    PageWatch() = default;
    ~PageWatch();
    PageWatch(const PageWatch&) = delete;
    PageWatch& operator=(const PageWatch&) = delete;

    // A page is about to run for `owner` (its connection) for at most `limitSeconds` (0: no
    // limit); `stop` ends its session from any thread and returns at once.
    void begin(double limitSeconds, std::function<void()> stop, const void* owner = nullptr);
    // The page has returned: how it ended.
    Outcome end();
    // Stops the running page and every later one; the server is going. A page that stops its own
    // server is left to finish.
    void stopAll();
    // Stops the running page when it runs for `owner`, whose peer has left.
    void abandon(const void* owner);

private:
    using Clock = std::chrono::steady_clock;
    void watch();

    std::mutex lock_;
    std::condition_variable changed_;
    std::function<void()> stop_;  // the running page's, until it ends or is stopped
    bool running_ = false;
    std::thread::id runner_;  // the thread running the page
    const void* owner_ = nullptr;
    bool limited_ = false;
    Clock::time_point deadline_;
    Clock::time_point wakeAt_ = Clock::time_point::max();  // when the watcher looks again by itself
    Outcome outcome_ = Outcome::finished;
    bool stopping_ = false;
    bool quit_ = false;
    std::thread watcher_;  // made with the first limited page
};

}  // namespace kestrin::net
