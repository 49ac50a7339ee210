#pragma once
// Budgets of time and memory that a test sets for the code it runs, scaled for sanitizer builds:
// instrumented code runs several times slower, and the address sanitizer's shadow memory,
// redzones and quarantine raise every peak. Time budgets also stretch on a machine with more
// runnable threads than cores, where the code gets only its share of one.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <thread>

namespace testsupport {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kSanitized = true;
inline constexpr int kSanitizerSlowdown = 10;
#else
inline constexpr bool kSanitized = false;
inline constexpr int kSanitizerSlowdown = 1;
#endif
#if defined(__SANITIZE_ADDRESS__)
inline constexpr int kSanitizerMemoryFactor = 3;
#else
inline constexpr int kSanitizerMemoryFactor = 1;
#endif

// Whether a peak measured in bytes per item says anything about the code: under the address
// sanitizer every allocation carries redzones and freed memory waits in quarantine, and the
// thread sanitizer keeps memory for every thread that ever ran.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kPeaksPerItemMeasurable = false;
#else
inline constexpr bool kPeaksPerItemMeasurable = true;
#endif

// Whether a signal reaches a process busy in compiled script code: the thread sanitizer holds
// signals back until the thread next enters a function it intercepts.
#if defined(__SANITIZE_THREAD__)
inline constexpr bool kSignalsReachBusyCode = false;
#else
inline constexpr bool kSignalsReachBusyCode = true;
#endif

// The one-minute load over the cores, at least 1 and at most 8.
inline int loadFactor() {
    double load = 0;
    std::ifstream("/proc/loadavg") >> load;
    const double cores = std::max(1u, std::thread::hardware_concurrency());
    return std::clamp(int(std::ceil(load / cores)), 1, 8);
}

inline std::chrono::seconds timeBudget(std::chrono::seconds plain) { return plain * kSanitizerSlowdown * loadFactor(); }
inline long memoryBudget(long plain) { return plain * kSanitizerMemoryFactor; }

}  // namespace testsupport
