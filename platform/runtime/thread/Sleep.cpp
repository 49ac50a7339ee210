#include "runtime/thread/Sleep.hpp"

#include <algorithm>
#include <chrono>
#include <thread>

#include "runtime/core/Blocking.hpp"

namespace rt {

void sleep(double seconds) {
    if (!(seconds > 0)) return;
    seconds = std::min(seconds, 1e9);  // keeps the duration representable
    BlockingRegion region;
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

}  // namespace rt
