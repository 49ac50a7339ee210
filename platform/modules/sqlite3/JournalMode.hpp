#pragma once
#include <sqlite3.h>

#include <memory>

namespace sqlitemod {

struct FileUsers;

// The journal mode of one connection's file database. While connections of this process have
// the file open it is in write-ahead logging: readers no longer hold writers up, and a commit
// writes the log once instead of a journal and the file. Commits stay synchronous, so a
// committed row survives a crash of the process or of the machine. The last of them to close
// turns the file back to a rollback journal, so that the file at rest is one plain file, which
// opens from a read-only place too. A database that cannot take the log (read-only, in memory,
// busy past the timeout) keeps its journal mode.
class JournalMode {
public:
    explicit JournalMode(sqlite3* db);
    ~JournalMode();
    JournalMode(const JournalMode&) = delete;
    JournalMode& operator=(const JournalMode&) = delete;

    // Before the connection closes, with its statements finalized. Nothing it does fails the
    // close: a file that another process still uses, or that cannot leave the log, keeps it,
    // and SQLite reads the log back at the next open.
    void leave();

private:
    sqlite3* db_;
    std::shared_ptr<FileUsers> file_;  // null for a database that took no log
};

}  // namespace sqlitemod
