#pragma once
// A recursive lock that knows its owner: a release by a thread that does not hold it is an
// error, not undefined behaviour. lock()/unlock()/try_lock() let std::lock_guard use it.
#include <condition_variable>
#include <mutex>
#include <thread>

#include "runtime/core/Class.hpp"

namespace rt {

class Mutex : public Object {
    RT_CLASS(Mutex)
public:
    void acquire();
    bool tryAcquire();
    void release();

    void lock() { acquire(); }
    bool try_lock() { return tryAcquire(); }
    void unlock() { release(); }

private:
    bool takeIfFree(std::thread::id me);  // with the lock held
    std::mutex lock_;
    std::condition_variable freed_;
    std::thread::id owner_;
    int depth_ = 0;
};

}  // namespace rt
