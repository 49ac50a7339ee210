#pragma once
// Watches the one page a page server runs at a time: a page that runs past the server's time
// limit, or one still running when the server stops, has its session stopped from here, so no
// page holds the server for the rest of the run. The watcher thread is joined by the watch's end;
// a stop it made may hold the last of the watch itself (through the page's session), so what
// the two share lives as long as either.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace kestrin::net {

class PageWatch {
public:
    enum class Outcome { finished, timedOut, stopped, abandoned };

    PageWatch();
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
    struct State;  // shared with the watcher thread
    static void watch(const std::shared_ptr<State>& state);

    std::shared_ptr<State> state_;
    std::mutex watcherLock_;
    std::thread watcher_;  // made with the first limited page
};

}  // namespace kestrin::net
