#include "WriterTurn.hpp"

#include <cctype>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "PerFile.hpp"
#include "runtime/core/Blocking.hpp"
#include "runtime/core/Error.hpp"

namespace sqlitemod {

namespace {
constexpr auto kLimit = std::chrono::seconds(5);  // as long as a busy wait
}  // namespace

class WriterTurn {
public:
    void take(const WriterSeat* seat) {
        const auto deadline = std::chrono::steady_clock::now() + kLimit;
        rt::BlockingRegion waiting(lock_, changed_);
        std::unique_lock<std::mutex> held(lock_);
        // A thread that already holds the turn through another connection would wait for
        // itself: SQLite's own lock tells it so.
        if (owner_ && ownerThread_ == std::this_thread::get_id()) return;
        queue_.push_back(seat);
        const bool mine = changed_.wait_until(held, deadline,
                                              [&] { return waiting.stopped() || (!owner_ && queue_.front() == seat); });
        if (!mine || waiting.stopped()) {
            std::erase(queue_, seat);
            changed_.notify_all();
            held.unlock();
            waiting.throwIfStopped();
            rt::throwError(rt::String("database is locked"));
        }
        queue_.pop_front();
        owner_ = seat;
        ownerThread_ = std::this_thread::get_id();
    }

    void give(const WriterSeat* seat) {
        std::lock_guard<std::mutex> held(lock_);
        if (owner_ != seat) return;
        owner_ = nullptr;
        changed_.notify_all();
    }

    bool heldBy(const WriterSeat* seat) {
        std::lock_guard<std::mutex> held(lock_);
        return owner_ == seat;
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    const WriterSeat* owner_ = nullptr;
    std::thread::id ownerThread_;
    std::deque<const WriterSeat*> queue_;  // waiting, first come first
};

// BEGIN IMMEDIATE and BEGIN EXCLUSIVE take SQLite's write lock, though they change nothing.
bool WriterSeat::writes(sqlite3_stmt* stmt) {
    if (!sqlite3_stmt_readonly(stmt)) return true;
    std::string sql = sqlite3_sql(stmt) ? sqlite3_sql(stmt) : "";
    for (char& c : sql) c = char(std::toupper(static_cast<unsigned char>(c)));
    const size_t begin = sql.find_first_not_of(" \t\r\n");
    return begin != std::string::npos && sql.compare(begin, 5, "BEGIN") == 0 &&
           (sql.find("IMMEDIATE") != std::string::npos || sql.find("EXCLUSIVE") != std::string::npos);
}

WriterSeat::WriterSeat(sqlite3* db) : db_(db) {
    const char* file = sqlite3_db_filename(db, "main");
    if (file && *file) turn_ = sharedPerFile<WriterTurn>(file);  // one turn per file
}

WriterSeat::~WriterSeat() { leave(); }

void WriterSeat::take() {
    turn_->take(this);
    holding_ = turn_->heldBy(this);
}

void WriterSeat::leaveAfterTransaction() {
    // A write that stands on a row (one with RETURNING) keeps its transaction until reset.
    const bool writes = sqlite3_txn_state(db_, nullptr) == SQLITE_TXN_WRITE;
    writing_ = writes && !sqlite3_get_autocommit(db_);
    if (!writes) leave();
}

void WriterSeat::leave() {
    writing_ = false;
    if (!holding_) return;
    holding_ = false;
    turn_->give(this);
}

}  // namespace sqlitemod
