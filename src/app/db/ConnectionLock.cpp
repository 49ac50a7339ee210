/*
 * Takes a held connection lock inside a blocking region.
 */
#include "app/db/ConnectionLock.hpp"

#include "runtime/core/Blocking.hpp"

namespace kestrin::db {

void ConnectionLock::wait(Held& held) {
    rt::BlockingRegion waiting;
    held.lock();
}

}  // namespace kestrin::db
