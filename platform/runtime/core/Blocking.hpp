#pragma once
// A thread that is about to block (a queue wait, a sleep, a socket wait) lets go of the locks it
// holds on script VMs, so other threads can enter them meanwhile, and takes them back afterwards.
namespace rt {

// Something a thread holds that must be let go while it blocks (a VM lock).
class BlockingAware {
public:
    virtual ~BlockingAware() = default;
    virtual int releaseForBlocking() = 0;        // returns how deep it was held
    virtual void reacquireAfterBlocking(int depth) = 0;
};

// Registers `held` for the calling thread while it is held; nests.
class HeldForBlocking {
public:
    explicit HeldForBlocking(BlockingAware* held);
    ~HeldForBlocking();
    HeldForBlocking(const HeldForBlocking&) = delete;
    HeldForBlocking& operator=(const HeldForBlocking&) = delete;
private:
    friend class BlockingRegion;
    BlockingAware* held_;
    HeldForBlocking* outer_;
};

// Put around a blocking call: releases what the thread holds, takes it back at the end.
class BlockingRegion {
public:
    BlockingRegion();
    ~BlockingRegion();
    BlockingRegion(const BlockingRegion&) = delete;
    BlockingRegion& operator=(const BlockingRegion&) = delete;
private:
    static constexpr int kMaxHeld = 16;
    BlockingAware* held_[kMaxHeld];
    int depth_[kMaxHeld];
    int count_ = 0;
};

}  // namespace rt
