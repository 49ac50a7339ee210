#pragma once
// Writers of one database file in this process take turns in the order they came. SQLite alone
// lets a writer that has just committed start its next write before a waiting one wakes from
// its busy wait, so a busy loop could keep the others waiting until their timeout.
#include <sqlite3.h>

#include <memory>

namespace sqlitemod {

class WriterTurn;

// The turn of one connection: taken before a statement that writes, held until the
// connection's transaction has ended.
class WriterSeat {
public:
    // In-memory and temporary databases share no file, so they get no turn.
    explicit WriterSeat(sqlite3* db);
    ~WriterSeat();
    WriterSeat(const WriterSeat&) = delete;
    WriterSeat& operator=(const WriterSeat&) = delete;

    // Before stepping a statement that writes (see `writes`): waits for the turn. A wait past
    // the busy timeout throws "database is locked"; a stop of a VM the thread holds throws the
    // stop error.
    void beforeWrite() {
        if (turn_ && !holding_) take();
    }
    // After a step or reset: lets the turn go once no transaction of the connection is open.
    // `succeeded`: a step that went through. Inside a transaction seen writing, only a failure or
    // the transaction's end (which turns autocommit back on) can end its writing, so such a step
    // needs no look at the transaction.
    void afterStep(bool succeeded = false) {
        if (holding_ && !(succeeded && writing_ && !sqlite3_get_autocommit(db_))) leaveAfterTransaction();
    }
    // After a row change that went through: it cannot have ended a transaction seen writing.
    void afterRowChange() {
        if (holding_ && !writing_) leaveAfterTransaction();
    }
    void leave();
    // Whether the connection holds the writers' turn now.
    bool holding() const { return holding_; }

    // Whether stepping `stmt` needs the turn; it never changes for a compiled statement.
    static bool writes(sqlite3_stmt* stmt);

private:
    void take();
    void leaveAfterTransaction();
    sqlite3* db_;
    std::shared_ptr<WriterTurn> turn_;
    bool holding_ = false;
    bool writing_ = false;  // the last look found a transaction open that writes
};

}  // namespace sqlitemod
