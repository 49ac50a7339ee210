#include "runtime/core/SharedLock.hpp"

#include "runtime/core/Blocking.hpp"
#include "runtime/core/Dynamic.hpp"

namespace rt {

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
