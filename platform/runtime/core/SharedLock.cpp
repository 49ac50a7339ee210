#include "runtime/core/SharedLock.hpp"

#include <linux/membarrier.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "runtime/core/Blocking.hpp"
#include "runtime/core/Dynamic.hpp"

namespace rt {

namespace {
// Whether this process may make all its threads pass a memory barrier; asked once.
bool processBarrierAvailable() {
    static const bool available = syscall(__NR_membarrier, MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED, 0, 0) == 0;
    return available;
}

void processBarrier() { syscall(__NR_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0, 0); }
}  // namespace

void SharedLock::takeBiasFirst(uintptr_t self) {
    for (uintptr_t bias = bias_.load(std::memory_order_acquire);; bias = bias_.load(std::memory_order_acquire)) {
        if (bias == kNoBias) break;
        if (bias == self) {
            if (enterBiased(self)) return;
            continue;
        }
        if (bias == kUnbiased) {
            // The first take: without the process-wide barrier a bias could not be ended safely.
            const uintptr_t to = processBarrierAvailable() ? self : kNoBias;
            bias_.compare_exchange_strong(bias, to, std::memory_order_acq_rel, std::memory_order_relaxed);
            continue;
        }
        if (bias == kLeavingBias) {
            BlockingRegion waiting;
            bias_.wait(kLeavingBias, std::memory_order_acquire);
            continue;
        }
        // Another thread's bias: the thread that marks it as leaving ends it.
        if (bias_.compare_exchange_strong(bias, kLeavingBias, std::memory_order_acq_rel, std::memory_order_relaxed))
            endBias();
    }
    int free = kFree;
    if (!state_.compare_exchange_strong(free, kTaken, std::memory_order_acquire, std::memory_order_relaxed)) wait();
    entered(self, false);
}

void SharedLock::endBias() {
    // After the barrier the biased thread either has seen the mark, and takes turns like everyone
    // from now on, or is seen inside, and this waits for it to leave.
    processBarrier();
    {
        BlockingRegion waiting;
        while (inBiased_.load(std::memory_order_acquire)) inBiased_.wait(true, std::memory_order_acquire);
    }
    bias_.store(kNoBias, std::memory_order_release);
    bias_.notify_all();
}

void SharedLock::wakeBiasEnder() { inBiased_.notify_all(); }

void SharedLock::wait() {
    BlockingRegion waiting;
    // Marked as waited for, so that the holder's leave wakes a waiter.
    while (state_.exchange(kWaitedFor, std::memory_order_acquire) != kFree)
        state_.wait(kWaitedFor, std::memory_order_relaxed);
}

void SharedLock::wake() { state_.notify_one(); }

Ref<SharedLock> sharedLockOf(const Dynamic& value) {
    auto* owner = dynamic_cast<const HasSharedLock*>(value.asObject());
    return owner ? owner->sharedLock() : nullptr;
}

}  // namespace rt
