#pragma once
// A re-entrant lock that several objects hold by reference and take turns on: the SQLite layer's
// connection objects and the native handles beneath them use one, so a row step locks once. A
// thread that has to wait lets go of the script VMs it holds meanwhile, as any blocking wait does.
// A free lock or a re-entry is taken inline, with no call into the thread library.
#include <atomic>
#include <utility>

#include "runtime/core/Object.hpp"

namespace rt {

class SharedLock : public Object {
public:
    // One turn on the lock, given back when it goes (or at `unlock`).
    class Held {
    public:
        Held() = default;
        Held(Held&& o) noexcept : lock_(std::exchange(o.lock_, nullptr)) {}
        Held& operator=(Held&& o) noexcept {
            if (this != &o) {
                unlock();
                lock_ = std::exchange(o.lock_, nullptr);
            }
            return *this;
        }
        ~Held() { unlock(); }
        void unlock() {
            if (lock_) std::exchange(lock_, nullptr)->leave();
        }

    private:
        friend class SharedLock;
        explicit Held(SharedLock* lock) : lock_(lock) {}
        SharedLock* lock_ = nullptr;
    };

    Held hold() {
        const void* self = __builtin_thread_pointer();
        if (owner_.load(std::memory_order_relaxed) == self) {
            ++depth_;
            return Held(this);
        }
        int free = kFree;
        if (!state_.compare_exchange_strong(free, kTaken, std::memory_order_acquire, std::memory_order_relaxed)) wait();
        owner_.store(self, std::memory_order_relaxed);
        depth_ = 1;
        return Held(this);
    }

private:
    static constexpr int kFree = 0, kTaken = 1, kWaitedFor = 2;
    void leave() {
        if (--depth_ > 0) return;
        owner_.store(nullptr, std::memory_order_relaxed);
        if (state_.exchange(kFree, std::memory_order_release) == kWaitedFor) wake();
    }
    void wait();
    void wake();
    std::atomic<int> state_{kFree};
    // The thread holding it (its thread pointer), so that it may take it again.
    std::atomic<const void*> owner_{nullptr};
    int depth_ = 0;  // the holder's takes; only the holder touches it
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
