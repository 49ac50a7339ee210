#pragma once
// The lock of one connection and everything it made: the lists of its result sets and BLOBs and
// the rows those result sets cache. Script threads may share a connection (the project's is
// process-wide), so each use takes its turn. A thread that has to wait lets go of the script VMs
// it holds meanwhile, as any blocking wait does.
#include <memory>
#include <mutex>

namespace kestrin::db {

class ConnectionLock {
public:
    using Held = std::unique_lock<std::recursive_mutex>;
    // The free lock is taken right here; only a wait goes out of line.
    Held hold() {
        Held held(mutex_, std::try_to_lock);
        if (!held) wait(held);
        return held;
    }

private:
    static void wait(Held& held);
    std::recursive_mutex mutex_;
};

// Shared by the connection and the objects it made, which may outlive it.
using SharedConnectionLock = std::shared_ptr<ConnectionLock>;

}  // namespace kestrin::db
