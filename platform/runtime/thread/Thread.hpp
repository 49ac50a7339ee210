#pragma once
// Threads with a message queue each. Every thread that asks for its Thread object gets one, the
// main thread included; threads made here run detached.
#include <atomic>
#include <functional>

#include "runtime/core/Class.hpp"
#include "runtime/thread/Deque.hpp"

namespace rt {

class Thread : public Object {
    RT_CLASS(Thread)
public:
    // Starts a detached thread that calls the function value; an error inside it is traced.
    static Ref<Thread> create(const Dynamic& fn);
    // The same for host code.
    static Ref<Thread> start(std::function<void()> body);
    static Ref<Thread> current();
    // The oldest message of the calling thread's queue; null when it is empty and !block.
    static Dynamic readMessage(bool block);

    // At most maxQueuedMessages messages wait in a thread's queue: a send past that fails, so a
    // sender that outruns its reader learns of it at once, before the queue fills the memory.
    // A thread that has ended reads no more: what is sent to it is dropped, so a sender that
    // goes on does not pile up messages (and what they hold) nobody takes.
    static constexpr int kDefaultMaxQueuedMessages = 100000;
    void sendMessage(const Dynamic& message);
    // A message of the host's (the wake-up of a session's end): never refused.
    void post(const Dynamic& message) {
        if (!ended_.load(std::memory_order_acquire)) messages_->add(message);
    }
    // Zero or less: no bound.
    int get_maxQueuedMessages() const { return maxQueuedMessages_.load(std::memory_order_relaxed); }
    void set_maxQueuedMessages(int most) { maxQueuedMessages_.store(most, std::memory_order_relaxed); }
    Deque& messages() { return *messages_; }
    String toString() const override { return String("Thread"); }

private:
    Ref<Deque> messages_ = make<Deque>();
    std::atomic<bool> ended_{false};
    std::atomic<int> maxQueuedMessages_{kDefaultMaxQueuedMessages};
};

}  // namespace rt
