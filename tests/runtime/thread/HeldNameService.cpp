#include "HeldNameService.hpp"

#include <dlfcn.h>
#include <netdb.h>

#include <condition_variable>
#include <cstring>
#include <mutex>

namespace {

std::mutex lock;
std::condition_variable changed;
bool holding = false;
int waitingNow = 0;
int askedSoFar = 0;

bool isHeld(const char* name) {
    const char suffix[] = ".held";
    const size_t length = name ? std::strlen(name) : 0;
    // Only the suffix is compared: "x.held" (length 6) checks its last 5 characters, ".held" alone
    // matches, and a null name has length 0, so it never matches.
    return length >= sizeof suffix - 1 && std::strcmp(name + length - (sizeof suffix - 1), suffix) == 0;
}

}  // namespace

extern "C" int getaddrinfo(const char* node, const char* service, const addrinfo* hints, addrinfo** found) {
    if (isHeld(node)) {
        std::unique_lock<std::mutex> g(lock);
        ++askedSoFar;
        ++waitingNow;
        // This wakes `waitForWaiting`, which waits on the same condition variable for `waitingNow`
        // to reach its count.
        changed.notify_all();
        changed.wait(g, [] { return !holding; });
        --waitingNow;
        changed.notify_all();
        node = "127.0.0.1";
    }
    using Lookup = int (*)(const char*, const char*, const addrinfo*, addrinfo**);
    // Being static, the lookup of the next `getaddrinfo` runs only once, on the first call.
    static const auto next = reinterpret_cast<Lookup>(dlsym(RTLD_NEXT, "getaddrinfo"));
    return next(node, service, hints, found);
}

namespace held_names {

void hold() {
    std::lock_guard<std::mutex> g(lock);
    holding = true;
}

void answer() {
    std::lock_guard<std::mutex> g(lock);
    holding = false;
    changed.notify_all();
}

bool waitForWaiting(int count, std::chrono::milliseconds within) {
    std::unique_lock<std::mutex> g(lock);
    return changed.wait_for(g, within, [count] { return waitingNow == count; });
}

int waiting() {
    std::lock_guard<std::mutex> g(lock);
    return waitingNow;
}

int asked() {
    std::lock_guard<std::mutex> g(lock);
    return askedSoFar;
}

}  // namespace held_names
