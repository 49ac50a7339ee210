#include "Handles.hpp"

#include <typeinfo>

#include "BusyWait.hpp"
#include "Values.hpp"
#include "runtime/core/Containers.hpp"
#include "runtime/core/Error.hpp"

namespace sqlitemod {

// What every request and row step runs is marked hot: the compiler keeps it together, apart from
// the rest, so that it takes few instruction cache lines beside SQLite's own.

void fail(sqlite3* db) {
    throwIfStoppedWhileBusy();
    rt::throwError(rt::String(db ? sqlite3_errmsg(db) : "out of memory"));
}

// ---- connection

ConnectionHandle::ConnectionHandle(sqlite3* db) : db_(db), journal_(db), seat_(db), resultSlab_(sizeof(ResultHandle)) {}

ConnectionHandle::~ConnectionHandle() {
    if (isOpen()) close();
}

void ConnectionHandle::close() {
    if (!db_) return;
    while (running_) running_->runner->end();
    std::vector<BlobHandle*> blobs(blobs_.begin(), blobs_.end());
    for (BlobHandle* b : blobs) b->close();
    for (auto& p : idle_) sqlite3_finalize(p->stmt);
    idle_.clear();
    journal_.leave();
    seat_.leave();
    if (sqlite3_close(db_) != SQLITE_OK) sqlite3_close_v2(db_);
    db_ = nullptr;
}

[[gnu::hot]] std::unique_ptr<Prepared> ConnectionHandle::takeStatement(std::string_view sql) {
    for (size_t i = idle_.size(); i-- > 0;) {
        if (idle_[i]->sql != sql) continue;
        std::unique_ptr<Prepared> p = std::move(idle_[i]);
        idle_.erase(idle_.begin() + long(i));
        return p;
    }
    return nullptr;
}

[[gnu::hot]] void ConnectionHandle::giveBack(std::unique_ptr<Prepared> prepared) {
    // The bindings stay until the next run binds anew; nothing reads them before that.
    sqlite3_reset(prepared->stmt);
    if (!db_) {
        sqlite3_finalize(prepared->stmt);
        return;
    }
    if (idle_.size() == kMaxIdleStatements) {
        sqlite3_finalize(idle_.front()->stmt);
        idle_.erase(idle_.begin());
    }
    idle_.push_back(std::move(prepared));
}

[[gnu::hot]] void ConnectionHandle::attach(Prepared& p) {
    p.nextRunning = running_;
    if (running_) running_->prevRunning = &p;
    running_ = &p;
}

[[gnu::hot]] void ConnectionHandle::detach(Prepared& p) {
    if (p.prevRunning) p.prevRunning->nextRunning = p.nextRunning;
    else if (running_ == &p) running_ = p.nextRunning;
    if (p.nextRunning) p.nextRunning->prevRunning = p.prevRunning;
    p.prevRunning = p.nextRunning = nullptr;
    p.runner = nullptr;
}

[[gnu::hot]] rt::Dynamic ConnectionHandle::request(const rt::Dynamic& connection, const rt::Dynamic& sql,
                                                   const rt::Dynamic& params, bool& mayHaveRows) {
    rt::Ref<ResultHandle> result = runRequest(connection, sql, params);
    // Nobody else has the new result yet.
    mayHaveRows = result->mayHaveRows();
    return rt::Dynamic(std::move(result));
}

[[gnu::hot]] rt::Dynamic ConnectionHandle::nextRow(const rt::Dynamic& result) { return fetchRow(result); }

// ---- result

[[gnu::hot]] void* ResultHandle::operator new(size_t size, ConnectionHandle& maker) {
    if (size != sizeof(ResultHandle)) throw std::bad_alloc();
    return maker.resultRoom();
}

[[gnu::hot]] ResultHandle::ResultHandle(rt::Ref<ConnectionHandle> connection, std::unique_ptr<Prepared> prepared)
    : connection_(std::move(connection)), prepared_(std::move(prepared)) {
    if (sqlite3_stmt* stmt = prepared_->stmt) {
        // The names of a reused statement are kept unless a schema change gave it other columns.
        // A row change has no columns, now or after a schema change.
        fieldCount_ = prepared_->changesRows ? 0 : sqlite3_column_count(stmt);
        std::vector<rt::String>& names = prepared_->names;
        bool changed = !prepared_->shape || names.size() != size_t(fieldCount_);
        names.resize(size_t(fieldCount_));
        for (int i = 0; i < fieldCount_; ++i) {
            const char* name = sqlite3_column_name(stmt, i);
            std::string_view n = name ? name : "";
            if (names[size_t(i)].isNull() || names[size_t(i)].view() != n) {
                names[size_t(i)] = rt::String(n);
                changed = true;
            }
        }
        if (changed) shapeRows();
        // The row reads find their columns ready; a statement keeps them from run to run.
        if (prepared_->columns.size() != size_t(fieldCount_)) prepared_->columns.resize(size_t(fieldCount_));
    }
    // Listed last, so that a constructor that throws leaves nothing listed.
    prepared_->runner = this;
    connection_->attach(*prepared_);
}

void ResultHandle::shapeRows() {
    std::vector<rt::String> fields;
    prepared_->fieldOf.clear();
    for (const rt::String& name : prepared_->names) {
        size_t field = 0;
        while (field < fields.size() && !(fields[field] == name)) ++field;
        if (field == fields.size()) fields.push_back(name);
        prepared_->fieldOf.push_back(field);
    }
    prepared_->shape = rt::make<rt::AnonShape>(std::move(fields));
}

ResultHandle::~ResultHandle() {
    if (released_) return;
    auto held = connection_->lock();
    finish();
}

[[gnu::hot]] void ResultHandle::start(const rt::Dynamic& params) {
    rt::Array* bound = nullptr;
    try {
        bound = bindParameters(*prepared_, params);
    } catch (...) {
        finish();
        throw;
    }
    if (prepared_ && prepared_->stmt) step();
    // Its later steps still read the bound values, which the caller may release once this returns.
    if (prepared_ && bound) keepBound(*prepared_, *bound);
}

[[gnu::hot]] void ResultHandle::step() {
    sqlite3* db = connection_->db();
    // Only statements without columns report the rows they changed; those that SQLite does not
    // count itself are counted by the connection's total.
    const bool countedBySqlite = prepared_->changesRows;
    const int before = fieldCount_ == 0 && !countedBySqlite ? sqlite3_total_changes(db) : 0;
    if (prepared_->writes) {
        try {
            connection_->seat().beforeWrite();
        } catch (...) {
            finish();
            throw;
        }
    }
    stepped(sqlite3_step(prepared_->stmt), before);
}

[[gnu::hot]] void ResultHandle::stepped(int rc, int before) {
    sqlite3* db = connection_->db();
    const bool countedBySqlite = prepared_->changesRows;
    if (rc == SQLITE_ROW) {
        connection_->seat().afterStep(true);
        pendingRow_ = onRow_ = true;
        return;
    }
    // finish() lets the writers' turn go when the transaction has ended.
    onRow_ = false;
    if (rc == SQLITE_DONE) {
        if (countedBySqlite) {
            changes_ = sqlite3_changes(db);
            finishDone();
            return;
        }
        if (fieldCount_ == 0 && sqlite3_total_changes(db) != before) changes_ = sqlite3_changes(db);
        finish(true);
        return;
    }
    rt::String message(sqlite3_errmsg(db));
    finish();
    throwIfStoppedWhileBusy();
    rt::throwError(message);
}

[[gnu::hot]] rt::Dynamic ResultHandle::next() {
    if (pendingRow_) {
        pendingRow_ = false;
    } else {
        if (!prepared_ || !prepared_->stmt) return rt::Dynamic();
        // A query that writes nothing, on a connection outside the writers' turn, only steps.
        if (fieldCount_ > 0 && !prepared_->writes && !connection_->seat().holding()) {
            const int rc = sqlite3_step(prepared_->stmt);
            if (rc != SQLITE_ROW) {
                stepped(rc, 0);
                return rt::Dynamic();
            }
            onRow_ = true;
        } else {
            step();
            if (!pendingRow_) return rt::Dynamic();
            pendingRow_ = false;
        }
    }
    // One block for the row; its names are the statement's. A later column of a repeated name
    // wins, as with any record write.
    sqlite3_stmt* stmt = prepared_->stmt;
    const int count = fieldCount_;
    if (prepared_->shape->size() == size_t(count)) {
        // Each column looked up once; the row's short texts go into its block. The columns are
        // reached through a pointer of their own, which the row's writes cannot change.
        Column* const column = prepared_->columns.data();
        size_t textRoom = 0;
        for (int i = 0; i < count; ++i) textRoom += column[i].read(stmt, i);
        return rt::Dynamic(rt::Anon::withShapeAndTexts(
            prepared_->shape, textRoom,
            [column](size_t i, rt::Anon::Texts& texts) { return columnValue(column[i], texts); }, prepared_->spare));
    }
    rt::Ref<rt::Anon> row = rt::Anon::withShape(prepared_->shape.shape());
    for (int i = 0; i < fieldCount_; ++i) row->valueAt(prepared_->fieldOf[size_t(i)]) = columnValue(stmt, i);
    return rt::Dynamic(row);
}

rt::Dynamic ResultHandle::column(int64_t index) const {
    if (index < 0 || index >= fieldCount_)
        rt::throwError(rt::String("Column index out of range: ") + rt::String::fromInt(index));
    if (!onRow_) return rt::Dynamic();
    return columnValue(prepared_->stmt, int(index));
}

[[gnu::hot]] void ResultHandle::finish(bool succeeded) {
    giveStatementBack();
    connection_->seat().afterStep(succeeded);
}

[[gnu::hot]] void ResultHandle::finishDone() {
    giveStatementBack();
    connection_->seat().afterRowChange();
}

[[gnu::hot]] void ResultHandle::giveStatementBack() {
    onRow_ = pendingRow_ = false;
    if (prepared_) {
        connection_->detach(*prepared_);
        // An idle statement keeps none of its rows' texts or buffers.
        prepared_->spare = nullptr;
        if (prepared_->stmt) connection_->giveBack(std::move(prepared_));
        prepared_.reset();
    }
}

void ResultHandle::end() {
    finish();
    released_ = true;
}

// ---- BLOB

BlobHandle::BlobHandle(rt::Ref<ConnectionHandle> connection, sqlite3_blob* blob)
    : connection_(std::move(connection)), blob_(blob) {
    connection_->attach(this);
}

BlobHandle::~BlobHandle() {
    if (!isOpen()) return;
    auto held = connection_->lock();
    close();
}

void BlobHandle::close() {
    if (!blob_) return;
    sqlite3_blob_close(blob_);
    blob_ = nullptr;
    connection_->detach(this);
}

// ---- checks

[[gnu::hot]] Locked<ConnectionHandle> openConnection(const rt::Dynamic& v) {
    auto* c = handleOf<ConnectionHandle>(v);
    if (!c) rt::throwError(rt::String("Invalid sqlite connection handle"));
    Locked<ConnectionHandle> locked{*c, c->lock()};
    if (!c->isOpen()) rt::throwError(rt::String("Sqlite connection is closed"));
    return locked;
}

void refuseResult(bool released) {
    rt::throwError(rt::String(released ? "Sqlite result is released" : "Invalid sqlite result handle"));
}

Locked<BlobHandle> openBlob(const rt::Dynamic& v) {
    auto* b = handleOf<BlobHandle>(v);
    if (!b) rt::throwError(rt::String("Invalid sqlite BLOB handle"));
    Locked<BlobHandle> locked{*b, b->connection()->lock()};
    if (!b->isOpen()) rt::throwError(rt::String("Sqlite BLOB is closed"));
    return locked;
}

}  // namespace sqlitemod
