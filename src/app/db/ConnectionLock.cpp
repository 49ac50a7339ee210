#include "app/db/ConnectionLock.hpp"

#include "runtime/core/Blocking.hpp"

namespace kestrin::db {

ConnectionLock::Held ConnectionLock::hold() {
    Held held(mutex_, std::try_to_lock);
    if (!held) {
        rt::BlockingRegion waiting;
        held.lock();
    }
    return held;
}

}  // namespace kestrin::db
