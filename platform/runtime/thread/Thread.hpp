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

    // A thread that has ended reads no more: what is sent to it is dropped, so a sender that
    // goes on does not pile up messages (and what they hold) nobody takes.
    void sendMessage(const Dynamic& message) {
        if (!ended_.load(std::memory_order_acquire)) messages_->add(message);
    }
    Deque& messages() { return *messages_; }
    String toString() const override { return String("Thread"); }

private:
    Ref<Deque> messages_ = make<Deque>();
    std::atomic<bool> ended_{false};
};

}  // namespace rt
