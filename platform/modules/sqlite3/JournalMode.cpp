#include "JournalMode.hpp"

#include <mutex>
#include <string>

#include "PerFile.hpp"

namespace sqlitemod {

// The connections of this process to one file database. Its lock keeps a connection that
// opens apart from the last one that closes, so that neither undoes the other's mode.
struct FileUsers {
    std::mutex lock;
    int open = 0;
};

namespace {

// Whether the connection's file ended up in write-ahead logging.
bool inWriteAhead(sqlite3* db) {
    sqlite3_stmt* stmt = nullptr;
    bool wal = false;
    if (sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW) {
        const auto* mode = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        wal = mode && std::string(mode) == "wal";
    }
    sqlite3_finalize(stmt);
    return wal;
}

}  // namespace

JournalMode::JournalMode(sqlite3* db) : db_(db) {
    const char* file = sqlite3_db_filename(db, "main");
    if (!file || !*file || sqlite3_db_readonly(db, "main") == 1) return;
    std::shared_ptr<FileUsers> users = sharedPerFile<FileUsers>(file);
    std::lock_guard<std::mutex> held(users->lock);
    // The result is the mode the database ends in; any other is left as it is.
    sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    if (!inWriteAhead(db)) return;
    ++users->open;
    file_ = std::move(users);
}

JournalMode::~JournalMode() { leave(); }

void JournalMode::leave() {
    if (!file_) return;
    std::shared_ptr<FileUsers> users = std::move(file_);
    std::lock_guard<std::mutex> held(users->lock);
    if (--users->open > 0) return;
    // What the close would roll back goes first: the mode cannot change inside a transaction.
    if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    // A close does not wait: a file that another process has open stays in the log.
    sqlite3_busy_handler(db_, nullptr, nullptr);
    sqlite3_exec(db_, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
}

}  // namespace sqlitemod
