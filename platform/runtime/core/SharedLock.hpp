#pragma once
// A re-entrant lock that several objects hold by reference and take turns on: the SQLite layer's
// connection objects and the native handles beneath them use one, so a row step locks once. A
// thread that has to wait releases the script VMs it holds meanwhile, as any blocking wait does.
//
// Most connections are only ever used by the thread that opened them, so the first thread to take
// the lock keeps it biased to itself: its takes and give-backs are plain loads and stores, without
// a locked instruction. The first take by another thread ends the bias for good: it marks the lock
// as leaving the bias, makes every thread of the process pass a full memory barrier (so the biased
// thread either sees the mark or is seen inside) and waits for the biased thread to be out; from
// then on every take is a compare-exchange, and a give-back an exchange. A free lock or a
// re-entry is taken inline, with no call into the thread library.
#include <atomic>
#include <cstdint>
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
        const uintptr_t self = reinterpret_cast<uintptr_t>(__builtin_thread_pointer());
        if (owner_.load(std::memory_order_relaxed) == self) {
            ++depth_;
            return Held(this);
        }
        // Acquire: seeing the bias gone orders this take after the biased thread's last turn.
        const uintptr_t bias = bias_.load(std::memory_order_acquire);
        if (bias == self && enterBiased(self)) return Held(this);
        if (bias != kNoBias) {
            takeBiasFirst(self);
            return Held(this);
        }
        int free = kFree;
        if (!state_.compare_exchange_strong(free, kTaken, std::memory_order_acquire, std::memory_order_relaxed)) wait();
        entered(self, false);
        return Held(this);
    }

private:
    static constexpr int kFree = 0, kTaken = 1, kWaitedFor = 2;
    // bias_ before any take, and while and after the bias ends; else the biased thread.
    static constexpr uintptr_t kUnbiased = 0, kLeavingBias = 1, kNoBias = 2;

    bool enterBiased(uintptr_t self) {
        // Acquire: the one before may have been another thread with the same thread pointer.
        (void)inBiased_.load(std::memory_order_acquire);
        inBiased_.store(true, std::memory_order_relaxed);
        // Only the compiler is held back here; a thread ending the bias makes the processor's
        // barrier happen (see endBias), so that this load sees its mark or it sees the store above.
        std::atomic_signal_fence(std::memory_order_seq_cst);
        if (bias_.load(std::memory_order_relaxed) != self) {
            leaveBiased(self);
            return false;
        }
        entered(self, true);
        return true;
    }
    void leaveBiased(uintptr_t self) {
        inBiased_.store(false, std::memory_order_release);
        std::atomic_signal_fence(std::memory_order_seq_cst);
        // A thread ending the bias may be waiting for this store.
        if (bias_.load(std::memory_order_relaxed) != self) wakeBiasEnder();
    }
    void entered(uintptr_t self, bool biased) {
        owner_.store(self, std::memory_order_relaxed);
        depth_ = 1;
        biasedTurn_ = biased;
    }
    void leave() {
        if (--depth_ > 0) return;
        const uintptr_t self = owner_.load(std::memory_order_relaxed);
        owner_.store(0, std::memory_order_relaxed);
        if (biasedTurn_) {
            leaveBiased(self);
            return;
        }
        if (state_.exchange(kFree, std::memory_order_release) == kWaitedFor) wake();
    }
    // A take while the lock is not biased to this thread and the bias has not ended: it begins a
    // bias or ends one, then takes its turn.
    void takeBiasFirst(uintptr_t self);
    void endBias();
    void wait();
    void wake();
    void wakeBiasEnder();

    std::atomic<int> state_{kFree};  // the turns once the bias is gone
    // The thread holding it (its thread pointer), so that it may take it again.
    std::atomic<uintptr_t> owner_{0};
    std::atomic<uintptr_t> bias_{kUnbiased};
    std::atomic<bool> inBiased_{false};  // the biased thread is inside on its own turn
    int depth_ = 0;  // the holder's takes; only the holder touches it
    bool biasedTurn_ = false;  // the holder came in on the biased turn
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
