#include "app/startup/ProcessEnd.hpp"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

namespace kestrin::startup {

namespace {

constexpr auto kFlushWait = std::chrono::milliseconds(250);

struct FlushDone {
    std::mutex lock;
    std::condition_variable condition;
    bool done = false;
};

}  // namespace

void endProcess(int code) {
    // fflush(nullptr) takes every stream's lock in turn, and a thread blocked in a read holds
    // its stream's lock for as long as the read lasts: flush on a thread of its own, wait a
    // little, and end regardless.
    auto state = std::make_shared<FlushDone>();
    try {
        std::thread([state] {
            std::fflush(nullptr);
            std::lock_guard<std::mutex> g(state->lock);
            state->done = true;
            state->condition.notify_all();
        }).detach();
        std::unique_lock<std::mutex> g(state->lock);
        state->condition.wait_for(g, kFlushWait, [&] { return state->done; });
    } catch (...) {
        // No thread to flush on: standard output and error are unbuffered in the player.
    }
    std::_Exit(code);
}

}  // namespace kestrin::startup
