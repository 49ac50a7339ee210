#pragma once
// The lock of one connection and everything it made: the lists of its result sets and BLOBs and
// the rows those result sets cache. Script threads may share a connection (the project's is
// process-wide), so each use takes its turn. A connection whose module handle guards itself with
// a shared lock uses that one, so a row step takes one lock for both layers.
#include "runtime/core/SharedLock.hpp"

namespace kestrin::db {

using ConnectionLock = rt::SharedLock;
// Shared by the connection and the objects it made, which may outlive it.
using SharedConnectionLock = rt::Ref<rt::SharedLock>;

}  // namespace kestrin::db
