/*
 * Gives each system thread its own Thread object through a thread-local slot: current() fills it
 * on first use, and the threads that start() creates set it before their body runs. start() runs
 * the body on a detached thread and traces any error it throws. It then marks the Thread ended and
 * empties its queue, so later sends to it are dropped. Messages travel through each Thread's
 * Deque: sendMessage bounds that queue by maxQueuedMessages, while readMessage always reads the
 * calling thread's own queue.
 */
#include "runtime/thread/Thread.hpp"

#include <system_error>
#include <thread>

#include "runtime/core/ClassBuilder.hpp"
#include "runtime/core/Error.hpp"
#include "runtime/core/Reflect.hpp"
#include "runtime/thread/FailureReport.hpp"

namespace rt {

namespace {

Ref<Thread>& currentSlot() {
    thread_local Ref<Thread> self;
    return self;
}

}  // namespace

Ref<Thread> Thread::current() {
    Ref<Thread>& self = currentSlot();
    if (!self) self = make<Thread>();
    return self;
}

Ref<Thread> Thread::start(std::function<void()> body) {
    auto thread = make<Thread>();
    try {
        std::thread([thread, body = std::move(body)]() mutable {
            // Set before the body runs, so that current() inside it returns the same object
            // start() hands back to its caller, not a new one.
            currentSlot() = thread;
            try {
                body();
            } catch (...) {
                traceCurrentFailure();  // ends this thread only, never the process
            }
            body = nullptr;  // what the body holds goes while the thread still is itself
            // Once this store is seen, sendMessage and post drop what they are given; the clear
            // that follows frees the messages that were still waiting.
            thread->ended_.store(true, std::memory_order_release);
            thread->messages_->clear();
            currentSlot() = nullptr;
        }).detach();
    } catch (const std::system_error& e) {
        // A thread the system cannot create becomes a runtime error that carries the system's
        // reason.
        throwError(String("Could not create thread: ") + e.what());
    }
    return thread;
}

Ref<Thread> Thread::create(const Dynamic& fn) {
    requireFunction(fn);
    return start([fn] { callFunction(fn, {}); });
}

void Thread::sendMessage(const Dynamic& message) {
    if (ended_.load(std::memory_order_acquire)) return;
    const int most = get_maxQueuedMessages();
    if (most <= 0) return messages_->add(message);
    // When addBelow turns the message away at the bound, the send fails with an error that names
    // the bound.
    if (!messages_->addBelow(message, size_t(most)))
        throwError(String("Thread.sendMessage: the thread's queue is full (") + String::fromInt(most) +
                   " messages wait to be read; its maxQueuedMessages sets how many may)");
}

Dynamic Thread::readMessage(bool block) { return current()->messages_->pop(block); }

RT_REGISTER(Thread, "sys.thread.Thread", [](ClassBuilder<Thread>& b) {
    // Made to be shared: its queue locks.
    b.threadUse(rt::ThreadUse::AnyThread);
    b.staticMethod<&Thread::create>("create(fn)")
        .staticMethod<&Thread::current>("current")
        .staticMethod<&Thread::readMessage>("readMessage(block)")
        .method<&Thread::sendMessage>("sendMessage(message)")
        .property<&Thread::get_maxQueuedMessages, &Thread::set_maxQueuedMessages>("maxQueuedMessages");
});

}  // namespace rt
