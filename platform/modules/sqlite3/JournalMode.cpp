#include "JournalMode.hpp"

namespace sqlitemod {

void writeAhead(sqlite3* db) {
    const char* file = sqlite3_db_filename(db, "main");
    if (!file || !*file || sqlite3_db_readonly(db, "main") == 1) return;
    // The result is the mode the database ends in; any other is left as it is.
    sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
}

}  // namespace sqlitemod
