#pragma once
// A re-entrant lock that several objects hold by reference and take turns on: the SQLite layer's
// connection objects and the native handles beneath them use one, so a row step locks once. A
// thread that has to wait lets go of the script VMs it holds meanwhile, as any blocking wait does.
#include <mutex>

#include "runtime/core/Object.hpp"

namespace rt {

class SharedLock : public Object {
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

// An object that guards itself with a SharedLock whose turns others may take as well.
class HasSharedLock {
public:
    virtual const Ref<SharedLock>& sharedLock() const = 0;

protected:
    ~HasSharedLock() = default;
};

// The lock `value` guards itself with, or null when it has none.
Ref<SharedLock> sharedLockOf(const Dynamic& value);

}  // namespace rt
