#include "runtime/core/Blocking.hpp"

namespace rt {

namespace {
thread_local HeldForBlocking* innermost = nullptr;
}

HeldForBlocking::HeldForBlocking(BlockingAware* held) : held_(held), outer_(innermost) { innermost = this; }
HeldForBlocking::~HeldForBlocking() { innermost = outer_; }

BlockingRegion::BlockingRegion() {
    // Innermost first; taken back in the opposite order.
    for (HeldForBlocking* h = innermost; h && count_ < kMaxHeld; h = h->outer_) {
        bool seen = false;
        for (int i = 0; i < count_; ++i) seen = seen || held_[i] == h->held_;
        if (seen) continue;
        held_[count_] = h->held_;
        depth_[count_] = h->held_->releaseForBlocking();
        ++count_;
    }
}

BlockingRegion::~BlockingRegion() {
    for (int i = count_ - 1; i >= 0; --i) held_[i]->reacquireAfterBlocking(depth_[i]);
}

}  // namespace rt
