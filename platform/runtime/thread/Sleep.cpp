#include "runtime/thread/Sleep.hpp"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "runtime/core/Blocking.hpp"

namespace rt {

void sleep(double seconds) {
    if (!(seconds > 0)) return;
    seconds = std::min(seconds, 1e9);  // keeps the duration representable
    // A wait nobody signals but the stop of a VM the thread holds.
    std::mutex lock;
    std::condition_variable woken;
    BlockingRegion region(lock, woken);
    std::unique_lock<std::mutex> g(lock);
    woken.wait_for(g, std::chrono::duration<double>(seconds), [&] { return region.stopped(); });
    region.throwIfStopped();
}

}  // namespace rt
