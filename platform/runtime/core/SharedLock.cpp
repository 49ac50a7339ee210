#include "runtime/core/SharedLock.hpp"

#include "runtime/core/Blocking.hpp"
#include "runtime/core/Dynamic.hpp"

namespace rt {

void SharedLock::wait(Held& held) {
    BlockingRegion waiting;
    held.lock();
}

Ref<SharedLock> sharedLockOf(const Dynamic& value) {
    auto* owner = dynamic_cast<const HasSharedLock*>(value.asObject());
    return owner ? owner->sharedLock() : nullptr;
}

}  // namespace rt
