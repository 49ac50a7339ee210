/*
 * A process-wide job list under one mutex: post appends from any thread and calls the wake
 * handler, and runPending swaps the whole list out and runs it on the caller's thread. The main
 * thread's id sits under its own mutex, captured at load by a static initializer and replaceable
 * by markMainThread.
 */
#include "runtime/thread/MainThread.hpp"

#include <deque>
#include <mutex>
#include <thread>

#include "runtime/core/ClassBuilder.hpp"
#include "runtime/core/Error.hpp"
#include "runtime/core/Reflect.hpp"
#include "runtime/thread/FailureReport.hpp"

namespace rt {

namespace {

struct JobQueue {
    std::mutex lock;
    std::deque<MainThread::Job> jobs;
    std::function<void()> wake;
};

JobQueue& queue() {
    static JobQueue* q = new JobQueue();  // never destroyed: threads may post during exit
    return *q;
}

std::mutex identityLock;
std::thread::id& mainThreadId() {
    static std::thread::id id = std::this_thread::get_id();
    return id;
}

}  // namespace

void MainThread::post(Job job) {
    // An empty job is dropped, so runPending never calls an empty std::function.
    if (!job) return;
    JobQueue& q = queue();
    std::function<void()> wake;
    {
        std::lock_guard<std::mutex> g(q.lock);
        q.jobs.push_back(std::move(job));
        // Copied under the lock and called after it, so a wake handler that posts or sets the
        // handler does not deadlock on the non-recursive mutex.
        wake = q.wake;
    }
    if (wake) wake();
}

size_t MainThread::runPending() {
    std::deque<Job> due;
    {
        std::lock_guard<std::mutex> g(queue().lock);
        due.swap(queue().jobs);
    }
    for (Job& job : due) {
        try {
            job();
        } catch (...) {
            traceCurrentFailure();
        }
    }
    // Counts failed jobs too.
    return due.size();
}

size_t MainThread::pendingCount() {
    std::lock_guard<std::mutex> g(queue().lock);
    return queue().jobs.size();
}

void MainThread::markMainThread() {
    std::lock_guard<std::mutex> g(identityLock);
    mainThreadId() = std::this_thread::get_id();
    markMainThreadTag();
}

bool MainThread::isMainThread() {
    std::lock_guard<std::mutex> g(identityLock);
    return mainThreadId() == std::this_thread::get_id();
}

bool MainThread::postUnlessMainThread(Job job) {
    if (isMainThread()) return false;
    post(std::move(job));
    return true;
}

void MainThread::setWakeHandler(std::function<void()> wake) {
    std::lock_guard<std::mutex> g(queue().lock);
    queue().wake = std::move(wake);
}

void MainThread::postFunction(const Dynamic& fn) {
    requireFunction(fn);
    // The lambda keeps its own copy of fn until the job runs.
    post([fn] { callFunction(fn, {}); });
}

RT_REGISTER(MainThread, "MainThread", [](ClassBuilder<MainThread>& b) {
    b.staticMethod<&MainThread::postFunction>("post(fn)").staticMethod<&MainThread::isMainThread>("isMainThread");
});

// The thread that loads the runtime is, by default, the main thread.
[[maybe_unused]] static const bool mainThreadRecorded = (mainThreadId(), true);

}  // namespace rt
