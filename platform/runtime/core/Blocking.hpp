#pragma once
// A thread that is about to block (a queue wait, a sleep, a socket wait, a wait for another VM's
// lock) releases the locks it holds on script VMs, so other threads can enter them meanwhile,
// and takes them back afterwards. A wait that can be woken ends early when one of those VMs is
// stopped, so a stop never waits for a message that may not come.
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>

namespace rt {

class StopWaiter;

// Something a thread holds that must be released while it blocks (a VM lock).
class BlockingAware {
public:
    virtual ~BlockingAware() = default;
    virtual int releaseForBlocking() = 0;  // returns how deep it was held
    virtual void reacquireAfterBlocking(int depth) = 0;
    // Takes it back only if that needs no wait; on false nothing is held.
    virtual bool tryReacquireAfterBlocking(int depth) = 0;
    // A waiter is woken (from the stopping thread) when this is stopped, and at once when it
    // already is. Leaf lock only: never called with a waiter's own lock held.
    virtual void addStopWaiter(StopWaiter& waiter) = 0;
    virtual void removeStopWaiter(StopWaiter& waiter) = 0;
};

// The wake-up of one blocked wait: its lock and its condition, or a descriptor that a wait in
// poll() watches (an eventfd, which the wake makes readable).
class StopWaiter {
public:
    StopWaiter(std::mutex& lock, std::condition_variable& condition) : lock_(&lock), condition_(&condition) {}
    explicit StopWaiter(int wakeFd) : wakeFd_(wakeFd) {}
    // Safe from any thread; the wait sees `stopped()` under its own lock, or after its poll.
    void wake();
    bool stopped() const { return stopped_.load(std::memory_order_acquire); }

private:
    std::mutex* lock_ = nullptr;
    std::condition_variable* condition_ = nullptr;
    int wakeFd_ = -1;
    std::atomic<bool> stopped_{false};
};

// Registers `held` for the calling thread while it is held; nests.
class HeldForBlocking {
public:
    explicit HeldForBlocking(BlockingAware* held);
    ~HeldForBlocking();
    HeldForBlocking(const HeldForBlocking&) = delete;
    HeldForBlocking& operator=(const HeldForBlocking&) = delete;

    // True while the calling thread holds `object` (registered, and not released by a region).
    static bool isHeld(const BlockingAware* object);
    // True while the calling thread holds anything (it runs inside a script VM's call).
    static bool anyHeld();

private:
    friend class BlockingRegion;
    friend class StopCheck;
    BlockingAware* held_;
    HeldForBlocking* outer_;
    const class BlockingRegion* releasedBy_ = nullptr;  // released by that region, still around it
};

// Put around a blocking call: releases what the thread holds, takes it back at the end. Taking
// several back never deadlocks with another thread doing the same in another order.
class BlockingRegion {
public:
    BlockingRegion();
    // For a wait on `condition` under `lock`: woken when a released VM is stopped; the wait
    // checks `stopped()` in its condition and then calls `throwIfStopped()`. Make the region
    // before taking `lock`.
    BlockingRegion(std::mutex& lock, std::condition_variable& condition);
    // For a wait in poll() that watches the eventfd `wakeFd`: a stop of a released VM makes it
    // readable; the wait then calls `throwIfStopped()`.
    explicit BlockingRegion(int wakeFd);
    // For waiting on `next`: the region's end takes it too (once), with the others.
    explicit BlockingRegion(BlockingAware& next);
    ~BlockingRegion();
    BlockingRegion(const BlockingRegion&) = delete;
    BlockingRegion& operator=(const BlockingRegion&) = delete;

    bool stopped() const { return waiter_ && waiter_->stopped(); }
    // Throws the stop error when a released VM was stopped.
    void throwIfStopped() const;

private:
    void releaseHeld();
    void takeBack();
    static constexpr int kMaxHeld = 16;
    BlockingAware* held_[kMaxHeld + 1];
    int depth_[kMaxHeld + 1];
    int count_ = 0;
    int first_ = 0;  // the one to wait for first when taking them back
    std::optional<StopWaiter> waiter_;
};

// For long work that does not block (a regular expression walking a long text): learns of the
// stop of a VM the calling thread holds, so the work can end between its steps. Nothing is released.
class StopCheck {
public:
    StopCheck();
    ~StopCheck();
    StopCheck(const StopCheck&) = delete;
    StopCheck& operator=(const StopCheck&) = delete;

    // Throws the stop error when a watched VM was stopped.
    void throwIfStopped() const;

private:
    static constexpr int kMaxWatched = 16;
    std::mutex lock_;
    std::condition_variable condition_;
    StopWaiter waiter_{lock_, condition_};
    BlockingAware* watched_[kMaxWatched];
    int count_ = 0;
};

}  // namespace rt
