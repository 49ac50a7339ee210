#pragma once
// Budgets of time and memory that a test sets for the code it runs, scaled for sanitizer builds:
// instrumented code runs several times slower, and the address sanitizer's shadow memory,
// redzones and quarantine raise every peak.
#include <chrono>

namespace testsupport {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr int kSanitizerSlowdown = 10;
#else
inline constexpr int kSanitizerSlowdown = 1;
#endif
#if defined(__SANITIZE_ADDRESS__)
inline constexpr int kSanitizerMemoryFactor = 3;
#else
inline constexpr int kSanitizerMemoryFactor = 1;
#endif

inline std::chrono::seconds timeBudget(std::chrono::seconds plain) { return plain * kSanitizerSlowdown; }
inline long memoryBudget(long plain) { return plain * kSanitizerMemoryFactor; }

}  // namespace testsupport
