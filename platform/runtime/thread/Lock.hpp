#pragma once
// A counting signal: each release lets one wait through, whether the wait came first or not.
#include <condition_variable>
#include <mutex>

#include "runtime/core/Class.hpp"

namespace rt {

class Lock : public Object {
    RT_CLASS(Lock)
public:
    // Waits for a release, at most `timeout` seconds when it is a number (null waits for ever);
    // false when the time ran out.
    bool wait(const Dynamic& timeout);
    void release();

private:
    std::mutex lock_;
    std::condition_variable released_;
    long pending_ = 0;
};

}  // namespace rt
