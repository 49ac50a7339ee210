#include "BusyWait.hpp"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <iterator>
#include <mutex>
#include <utility>

#include "runtime/core/Blocking.hpp"
#include "runtime/core/Error.hpp"

namespace sqlitemod {

namespace {

constexpr int kLimitMs = 5000;
// Short waits first, as most writes are short, then a steady pace.
constexpr int kDelaysMs[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};

// Set by a wait that a stop ended; SQLite then fails the call as busy, and the caller turns it
// into the stop error (nothing may be thrown through SQLite itself). Static TLS: this module is
// opened at run time, and its dynamic TLS blocks trip the leak checker's scan of thread storage.
[[gnu::tls_model("initial-exec")]] thread_local bool stoppedWhileBusy = false;

int waitOnce(void*, int attempt) {
    if (attempt == 0) stoppedWhileBusy = false;
    int waited = 0;
    for (int i = 0; i < attempt; ++i) waited += i < int(std::size(kDelaysMs)) ? kDelaysMs[i] : 100;
    if (waited >= kLimitMs) return 0;
    const int delay = attempt < int(std::size(kDelaysMs)) ? kDelaysMs[attempt] : 100;
    std::mutex lock;
    std::condition_variable woken;
    rt::BlockingRegion waiting(lock, woken);
    std::unique_lock<std::mutex> held(lock);
    woken.wait_for(held, std::chrono::milliseconds(std::min(delay, kLimitMs - waited)),
                   [&] { return waiting.stopped(); });
    if (!waiting.stopped()) return 1;
    stoppedWhileBusy = true;
    return 0;
}

}  // namespace

void waitWhileBusy(sqlite3* db) { sqlite3_busy_handler(db, waitOnce, nullptr); }

void throwIfStoppedWhileBusy() {
    if (std::exchange(stoppedWhileBusy, false)) rt::throwError(rt::String("Lua VM stopped"));
}

}  // namespace sqlitemod
