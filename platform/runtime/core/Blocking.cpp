/*
 * Keeps, for each thread, a stack of HeldForBlocking entries for the VM locks it holds, linked
 * innermost first through outer_. A BlockingRegion releases each distinct held object once, marks
 * the entries it released, and may register a StopWaiter with those objects. When it is destroyed,
 * it takes them all back and clears its marks. StopCheck registers a waiter without releasing
 * anything, and StopWaiter::wake sets the stop flag before waking an eventfd or a condition
 * variable.
 */
#include "runtime/core/Blocking.hpp"

#include <unistd.h>

#include <cstdint>
#include <thread>

#include "runtime/core/Error.hpp"

namespace rt {

namespace {
// Top of the calling thread's stack of held entries.
thread_local HeldForBlocking* innermost = nullptr;

[[noreturn]] void throwStopped() { throwError(String("Lua VM stopped")); }
}  // namespace

void StopWaiter::wake() {
    stopped_.store(true, std::memory_order_release);
    if (wakeFd_ >= 0) {
        const uint64_t one = 1;
        // Writing 1 to the eventfd makes it readable for poll(); the result of the write is
        // ignored.
        [[maybe_unused]] ssize_t n = ::write(wakeFd_, &one, sizeof one);
        return;
    }
    // Taking the lock orders the flag before the waiter's next look at its condition.
    { std::lock_guard<std::mutex> g(*lock_); }
    condition_->notify_all();
}

HeldForBlocking::HeldForBlocking(BlockingAware* held) : held_(held), outer_(innermost) { innermost = this; }
HeldForBlocking::~HeldForBlocking() { innermost = outer_; }

bool HeldForBlocking::anyHeld() {
    for (const HeldForBlocking* h = innermost; h; h = h->outer_)
        if (!h->releasedBy_) return true;
    return false;
}

bool HeldForBlocking::isHeld(const BlockingAware* object) {
    for (const HeldForBlocking* h = innermost; h; h = h->outer_)
        if (h->held_ == object && !h->releasedBy_) return true;
    return false;
}

BlockingRegion::BlockingRegion() { releaseHeld(); }

BlockingRegion::BlockingRegion(std::mutex& lock, std::condition_variable& condition) {
    releaseHeld();
    waiter_.emplace(lock, condition);
    for (int i = 0; i < count_; ++i) held_[i]->addStopWaiter(*waiter_);
}

BlockingRegion::BlockingRegion(int wakeFd) {
    releaseHeld();
    waiter_.emplace(wakeFd);
    for (int i = 0; i < count_; ++i) held_[i]->addStopWaiter(*waiter_);
}

BlockingRegion::BlockingRegion(BlockingAware& next) {
    releaseHeld();
    // `next` goes after the released objects and is waited for first when taking back; its depth
    // is 1 because it is taken once.
    first_ = count_;
    held_[count_] = &next;
    depth_[count_] = 1;
    ++count_;
}

void BlockingRegion::releaseHeld() {
    // Innermost first. What an outer region released is not held now: leave it alone.
    for (HeldForBlocking* h = innermost; h && count_ < kMaxHeld; h = h->outer_) {
        if (h->releasedBy_) continue;
        bool seen = false;
        for (int i = 0; i < count_; ++i) seen = seen || held_[i] == h->held_;
        h->releasedBy_ = this;
        // An object held at several nesting levels is released only once, by its innermost entry,
        // and is taken back with the depth that release returned.
        if (seen) continue;
        held_[count_] = h->held_;
        depth_[count_] = h->held_->releaseForBlocking();
        ++count_;
    }
}

BlockingRegion::~BlockingRegion() {
    // The waiters are removed before anything is taken back.
    if (waiter_)
        for (int i = 0; i < count_; ++i) held_[i]->removeStopWaiter(*waiter_);
    takeBack();
    // Clearing its marks lets the entries count as held again.
    for (HeldForBlocking* h = innermost; h; h = h->outer_)
        if (h->releasedBy_ == this) h->releasedBy_ = nullptr;
}

void BlockingRegion::takeBack() {
    if (count_ == 0) return;
    // Wait for one, then try the others; when one is taken, release all and wait for that one.
    // Two threads that each hold what the other wants never block on each other this way.
    int first = first_;
    for (;;) {
        held_[first]->reacquireAfterBlocking(depth_[first]);
        int failed = -1;
        for (int i = 0; i < count_ && failed < 0; ++i)
            if (i != first && !held_[i]->tryReacquireAfterBlocking(depth_[i])) failed = i;
        if (failed < 0) return;
        // Example: with three objects, first 0 and index 2 busy, index 1 and then 0 are released,
        // and the next round waits on 2 first.
        for (int i = 0; i < failed; ++i)
            if (i != first) held_[i]->releaseForBlocking();
        held_[first]->releaseForBlocking();
        first = failed;
        std::this_thread::yield();
    }
}

void BlockingRegion::throwIfStopped() const {
    if (stopped()) throwStopped();
}

StopCheck::StopCheck() {
    // Unlike a region, this watches every distinct held object, including ones a region has
    // released, up to kMaxWatched.
    for (HeldForBlocking* h = innermost; h && count_ < kMaxWatched; h = h->outer_) {
        bool seen = false;
        for (int i = 0; i < count_; ++i) seen = seen || watched_[i] == h->held_;
        if (seen) continue;
        watched_[count_++] = h->held_;
        h->held_->addStopWaiter(waiter_);
    }
}

StopCheck::~StopCheck() {
    for (int i = 0; i < count_; ++i) watched_[i]->removeStopWaiter(waiter_);
}

void StopCheck::throwIfStopped() const {
    if (waiter_.stopped()) throwStopped();
}

}  // namespace rt
