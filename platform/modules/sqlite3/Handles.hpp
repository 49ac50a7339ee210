#pragma once
// The host objects behind the module's opaque handles. Every primitive checks the handle it is
// given: a value of another kind, or a handle that was already closed or released, is a thrown
// error, never a crash or a second free.
#include <sqlite3.h>

#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <unordered_set>
#include <vector>

#include "JournalMode.hpp"
#include "Values.hpp"
#include "WriterTurn.hpp"
#include "runtime/core/Containers.hpp"
#include "runtime/core/NativeRows.hpp"
#include "runtime/core/SharedLock.hpp"
#include "runtime/core/Slab.hpp"

namespace sqlitemod {

class ResultHandle;
class BlobHandle;

// A compiled statement with what a run of it needs, kept together so a statement that runs
// again finds its buffers ready. It moves between the idle list and its result by pointer.
struct Prepared {
    std::string sql;
    sqlite3_stmt* stmt = nullptr;
    bool writes = false;  // stepping it takes the writers' turn
    // A plain INSERT, UPDATE, DELETE or REPLACE without result columns: SQLite itself counts the
    // rows it changed when it completes, and once it went through, its transaction stays open.
    bool changesRows = false;
    int slots = 0;  // its placeholders
    std::vector<rt::String> names;  // column names
    rt::ShapeHolds shape;  // the rows' fields: each column name once, where it first comes
    std::vector<size_t> fieldOf;  // the field of each column; a repeated name's last column wins
    std::vector<rt::Dynamic> bound;  // bound values kept alive until the next binding
    size_t boundSlots = 0;  // the placeholders the last run bound
    std::vector<Column> columns;  // the columns of the row being read
    rt::Ref<rt::Anon> spare;  // the last row while it runs, so that its block serves the next one
    // While a result runs it: that result, and the connection's other running statements.
    ResultHandle* runner = nullptr;
    Prepared* prevRunning = nullptr;
    Prepared* nextRunning = nullptr;
};

class ConnectionHandle final : public rt::Object, public rt::HasSharedLock, public rt::NativeRows {
public:
    explicit ConnectionHandle(sqlite3* db);
    ~ConnectionHandle() override;
    rt::String toString() const override { return rt::String("#sqlite3.connection"); }

    sqlite3* db() const { return db_; }
    WriterSeat& seat() { return seat_; }
    bool isOpen() const { return db_ != nullptr; }
    // Held for every use of the connection, its results and BLOBs, so scripts on several threads
    // sharing one connection take turns instead of racing inside SQLite. The layer above takes
    // the same lock for its own lists, so a row step locks once.
    rt::SharedLock::Held lock() { return lock_->hold(); }
    const rt::Ref<rt::SharedLock>& sharedLock() const override { return lock_; }
    rt::Dynamic request(const rt::Dynamic& connection, const rt::Dynamic& sql, const rt::Dynamic& params,
                        bool& mayHaveRows) override;
    rt::Dynamic nextRow(const rt::Dynamic& result) override;
    // Ends every result and BLOB still open on it, then the database itself.
    void close();

    // Statements are kept for reuse per SQL text once their result is done, so a statement run
    // again and again is compiled once.
    // Null when no idle statement has this text.
    std::unique_ptr<Prepared> takeStatement(std::string_view sql);
    void giveBack(std::unique_ptr<Prepared> prepared);

    // A result's statement, while it runs.
    void attach(Prepared& running);
    void detach(Prepared& running);
    void attach(BlobHandle* b) { blobs_.insert(b); }
    // Room for a result, taken under the lock.
    void* resultRoom() { return resultSlab_.take(); }
    void detach(BlobHandle* b) { blobs_.erase(b); }

private:
    static constexpr size_t kMaxIdleStatements = 32;
    const rt::Ref<rt::SharedLock> lock_ = rt::make<rt::SharedLock>();
    sqlite3* db_;
    JournalMode journal_;
    WriterSeat seat_;
    std::vector<std::unique_ptr<Prepared>> idle_;  // oldest first
    // The statements of results not done yet, linked through them: a done result needs no
    // ending when the connection closes, as it counts as released from then on.
    Prepared* running_ = nullptr;
    std::unordered_set<BlobHandle*> blobs_;
    rt::Slab resultSlab_;  // where its results are made: most stay until they are released
};

class ResultHandle final : public rt::Object {
public:
    ResultHandle(rt::Ref<ConnectionHandle> connection, std::unique_ptr<Prepared> prepared);
    ~ResultHandle() override;
    // Made in the slab of its connection, under the connection's lock; freed on any thread.
    static void* operator new(size_t size, ConnectionHandle& maker);
    static void operator delete(void* slot, ConnectionHandle&) noexcept { rt::freeSlabSlot(slot); }
    static void operator delete(void* slot) noexcept { rt::freeSlabSlot(slot); }
    rt::String toString() const override { return rt::String("#sqlite3.result"); }

    // Binds the parameters and runs the statement up to its first row.
    void start(const rt::Dynamic& params);
    // The next row as a record, or null once the rows are done.
    rt::Dynamic next();
    // A column of the row fetched last; null when there is none.
    rt::Dynamic column(int64_t index) const;
    int fieldCount() const { return fieldCount_; }
    int changes() const { return changes_; }
    // Released, or its connection closed.
    bool isReleased() const { return released_ || !connection_->isOpen(); }
    // Whether next() could still give a row: one stepped onto, or a statement not yet done.
    bool mayHaveRows() const { return pendingRow_ || (prepared_ && prepared_->stmt); }
    // Lets the statement go: done rows hold no lock on the database. `succeeded`: after a step
    // that went through.
    void finish(bool succeeded = false);
    // The same after a step that went through to the statement's end.
    void finishDone();
    // Ends the handle for good (not `release`, which would hide the reference count's).
    void end();
    ConnectionHandle& connection() const { return *connection_; }

private:
    friend class ConnectionHandle;
    rt::Ref<ConnectionHandle> connection_;
    std::unique_ptr<Prepared> prepared_;  // null once finished
    int fieldCount_ = 0;
    int changes_ = 0;
    bool pendingRow_ = false;  // stepped onto a row that next() has not handed out yet
    bool onRow_ = false;  // the statement stands on a row that column() may read
    bool released_ = false;
    void step();
    // What a step that gave `rc` leaves: the row it stands on, or the statement finished (or
    // failed, thrown). `before`: the connection's total changes before it, when step() read it.
    void stepped(int rc, int before);
    void shapeRows();
    // Gives the statement back to its connection; the writers' turn is left to the caller.
    void giveStatementBack();
};

class BlobHandle final : public rt::Object {
public:
    BlobHandle(rt::Ref<ConnectionHandle> connection, sqlite3_blob* blob);
    ~BlobHandle() override;
    rt::String toString() const override { return rt::String("#sqlite3.blob"); }

    sqlite3_blob* blob() const { return blob_; }
    ConnectionHandle* connection() const { return connection_.get(); }
    bool isOpen() const { return blob_ != nullptr; }
    void close();

private:
    rt::Ref<ConnectionHandle> connection_;
    sqlite3_blob* blob_;
};

// A checked handle, with its connection's lock held for as long as this lives.
template <class T>
struct Locked {
    T& handle;
    rt::SharedLock::Held lock;
    T* operator->() const { return &handle; }
};

// The handle classes are final, so a type test is one comparison instead of a cast search.
template <class T>
T* handleOf(const rt::Dynamic& v) {
    rt::Object* o = v.asObject();
    return o && typeid(*o) == typeid(T) ? static_cast<T*>(o) : nullptr;
}

// Checked access to the handles passed in by the layer (or by any script through it).
Locked<ConnectionHandle> openConnection(const rt::Dynamic& v);
Locked<BlobHandle> openBlob(const rt::Dynamic& v);
// Throws what is wrong with a value given as a result handle: it is none, or it was released.
[[noreturn, gnu::cold]] void refuseResult(bool released);
// Inline, as every row fetch takes it.
inline Locked<ResultHandle> liveResult(const rt::Dynamic& v) {
    auto* r = handleOf<ResultHandle>(v);
    if (!r) refuseResult(false);
    Locked<ResultHandle> locked{*r, r->connection().lock()};
    if (r->isReleased()) refuseResult(true);
    return locked;
}

// The request and the row fetch, for their primitives and for the layer's direct calls alike.
rt::Ref<ResultHandle> runRequest(const rt::Dynamic& connection, const rt::Dynamic& sql, const rt::Dynamic& params);
inline rt::Dynamic fetchRow(const rt::Dynamic& result) { return liveResult(result)->next(); }

[[noreturn]] void fail(sqlite3* db);

}  // namespace sqlitemod
