#pragma once
// The main thread's job queue: any thread posts work, the main loop's poll step runs it.
#include <functional>

#include "runtime/core/Class.hpp"

namespace rt {

class MainThread : public Object {
    RT_CLASS(MainThread)
public:
    using Job = std::function<void()>;

    // Thread-safe; the job runs on the next runPending().
    static void post(Job job);
    // Runs the jobs posted before this call, in order, and returns how many ran. Jobs they post
    // wait for the next call, so a job that re-posts itself cannot hold the loop. A failing job is
    // traced and the others still run.
    static size_t runPending();
    static size_t pendingCount();

    // The main thread is the one that loaded the runtime, unless markMainThread() names another.
    static void markMainThread();
    static bool isMainThread();
    // Off the main thread: posts `job` and returns true. On it: returns false and posts nothing,
    // so the caller goes on itself (`if (MainThread::postUnlessMainThread(...)) return;`).
    static bool postUnlessMainThread(Job job);

    // Called after every post, from the posting thread (a main loop that sleeps can wake up).
    static void setWakeHandler(std::function<void()> wake);

    // The script-facing form of post: calls the function value on the main thread.
    static void postFunction(const Dynamic& fn);
};

}  // namespace rt
