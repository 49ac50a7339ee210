#include "BusyWait.hpp"

#include <chrono>
#include <algorithm>
#include <iterator>
#include <thread>

#include "runtime/core/Blocking.hpp"

namespace sqlitemod {

namespace {

constexpr int kLimitMs = 5000;
// Short waits first, as most writes are short, then a steady pace.
constexpr int kDelaysMs[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};

int waitOnce(void*, int attempt) {
    int waited = 0;
    for (int i = 0; i < attempt; ++i) waited += i < int(std::size(kDelaysMs)) ? kDelaysMs[i] : 100;
    if (waited >= kLimitMs) return 0;
    const int delay = attempt < int(std::size(kDelaysMs)) ? kDelaysMs[attempt] : 100;
    rt::BlockingRegion waiting;
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min(delay, kLimitMs - waited)));
    return 1;
}

}  // namespace

void waitWhileBusy(sqlite3* db) { sqlite3_busy_handler(db, waitOnce, nullptr); }

}  // namespace sqlitemod
