/*
 * Owner and depth live under a plain mutex; takeIfFree grants the lock when it is free or already
 * held by the caller, and a release notifies one waiter only when depth returns to zero.
 */
#include "runtime/thread/Mutex.hpp"

#include "runtime/core/Blocking.hpp"
#include "runtime/core/ClassBuilder.hpp"
#include "runtime/core/Error.hpp"

namespace rt {

bool Mutex::takeIfFree(std::thread::id me) {
    if (depth_ > 0 && owner_ != me) return false;
    owner_ = me;
    ++depth_;
    return true;
}

void Mutex::acquire() {
    const auto me = std::this_thread::get_id();
    {
        std::lock_guard<std::mutex> g(lock_);
        if (takeIfFree(me)) return;
    }
    // Waiting for another thread: release VM locks meanwhile (it may need them to finish).
    BlockingRegion region(lock_, freed_);
    std::unique_lock<std::mutex> g(lock_);
    bool taken = false;
    freed_.wait(g, [&] { return region.stopped() || (taken = takeIfFree(me)); });
    // A thread that got the lock returns holding it even if the VM stopped; stop is checked first,
    // so a stopped wait never takes it.
    if (!taken) region.throwIfStopped();
}

bool Mutex::tryAcquire() {
    std::lock_guard<std::mutex> g(lock_);
    return takeIfFree(std::this_thread::get_id());
}

void Mutex::release() {
    {
        std::lock_guard<std::mutex> g(lock_);
        if (depth_ == 0 || owner_ != std::this_thread::get_id())
            throwError(String("Mutex released by a thread that does not hold it"));
        // Taken twice, depth is 2: the first release leaves 1 and wakes nobody.
        if (--depth_ > 0) return;
        owner_ = std::thread::id();
    }
    freed_.notify_one();
}

RT_REGISTER(Mutex, "sys.thread.Mutex", [](ClassBuilder<Mutex>& b) {
    // Made to be shared between threads.
    b.threadUse(rt::ThreadUse::AnyThread);
    b.constructor<>()
        .method<&Mutex::acquire>("acquire")
        .method<&Mutex::tryAcquire>("tryAcquire")
        .method<&Mutex::release>("release");
});

}  // namespace rt
