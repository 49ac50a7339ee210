#include "Handles.hpp"

#include "Values.hpp"
#include "runtime/core/Containers.hpp"
#include "runtime/core/Error.hpp"

namespace sqlitemod {

void fail(sqlite3* db) { rt::throwError(rt::String(db ? sqlite3_errmsg(db) : "out of memory")); }

// ---- connection

ConnectionHandle::~ConnectionHandle() {
    if (isOpen()) close();
}

void ConnectionHandle::close() {
    if (!db_) return;
    std::vector<ResultHandle*> results(results_.begin(), results_.end());
    for (ResultHandle* r : results) r->end();
    std::vector<BlobHandle*> blobs(blobs_.begin(), blobs_.end());
    for (BlobHandle* b : blobs) b->close();
    for (auto& [sql, stmt] : idle_) sqlite3_finalize(stmt);
    idle_.clear();
    if (sqlite3_close(db_) != SQLITE_OK) sqlite3_close_v2(db_);
    db_ = nullptr;
}

sqlite3_stmt* ConnectionHandle::takeStatement(const std::string& sql) {
    auto it = idle_.find(sql);
    if (it == idle_.end()) return nullptr;
    sqlite3_stmt* stmt = it->second;
    idle_.erase(it);
    return stmt;
}

void ConnectionHandle::giveBack(const std::string& sql, sqlite3_stmt* stmt) {
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    if (db_ && idle_.size() < kMaxIdleStatements) idle_.emplace(sql, stmt);
    else sqlite3_finalize(stmt);
}

// ---- result

ResultHandle::ResultHandle(rt::Ref<ConnectionHandle> connection, std::string sql, sqlite3_stmt* stmt)
    : connection_(std::move(connection)), sql_(std::move(sql)), stmt_(stmt) {
    connection_->attach(this);
    if (stmt_) {
        fieldCount_ = sqlite3_column_count(stmt_);
        names_.reserve(size_t(fieldCount_));
        for (int i = 0; i < fieldCount_; ++i) {
            const char* name = sqlite3_column_name(stmt_, i);
            names_.emplace_back(name ? name : "");
        }
    }
}

ResultHandle::~ResultHandle() {
    if (!released_) end();
}

void ResultHandle::start(const rt::Dynamic& params) {
    try {
        bindParameters(stmt_, params, bound_);
    } catch (...) {
        finish();
        throw;
    }
    if (stmt_) step();
}

void ResultHandle::step() {
    sqlite3* db = connection_->db();
    const int before = sqlite3_total_changes(db);
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) {
        pendingRow_ = onRow_ = true;
        return;
    }
    onRow_ = false;
    if (rc == SQLITE_DONE) {
        if (fieldCount_ == 0 && sqlite3_total_changes(db) != before) changes_ = sqlite3_changes(db);
        finish();
        return;
    }
    rt::String message(sqlite3_errmsg(db));
    finish();
    rt::throwError(message);
}

rt::Dynamic ResultHandle::next() {
    if (!pendingRow_) {
        if (!stmt_) return rt::Dynamic();
        step();
        if (!pendingRow_) return rt::Dynamic();
    }
    pendingRow_ = false;
    auto row = rt::make<rt::Anon>();
    for (int i = 0; i < fieldCount_; ++i) row->set(names_[size_t(i)], columnValue(stmt_, i));
    return rt::Dynamic(row);
}

rt::Dynamic ResultHandle::column(int index) const {
    if (index < 0 || index >= fieldCount_)
        rt::throwError(rt::String("Column index out of range: ") + rt::String::fromInt(index));
    if (!onRow_) return rt::Dynamic();
    return columnValue(stmt_, index);
}

void ResultHandle::finish() {
    onRow_ = pendingRow_ = false;
    if (stmt_) {
        connection_->giveBack(sql_, stmt_);
        stmt_ = nullptr;
    }
    bound_.clear();
}

void ResultHandle::end() {
    finish();
    released_ = true;
    connection_->detach(this);
}

// ---- BLOB

BlobHandle::BlobHandle(rt::Ref<ConnectionHandle> connection, sqlite3_blob* blob)
    : connection_(std::move(connection)), blob_(blob) {
    connection_->attach(this);
}

BlobHandle::~BlobHandle() {
    if (isOpen()) close();
}

void BlobHandle::close() {
    if (!blob_) return;
    sqlite3_blob_close(blob_);
    blob_ = nullptr;
    connection_->detach(this);
}

// ---- checks

ConnectionHandle& openConnection(const rt::Dynamic& v) {
    auto* c = v.as<ConnectionHandle>();
    if (!c) rt::throwError(rt::String("Invalid sqlite connection handle"));
    if (!c->isOpen()) rt::throwError(rt::String("Sqlite connection is closed"));
    return *c;
}

ResultHandle& liveResult(const rt::Dynamic& v) {
    auto* r = v.as<ResultHandle>();
    if (!r) rt::throwError(rt::String("Invalid sqlite result handle"));
    if (r->isReleased()) rt::throwError(rt::String("Sqlite result is released"));
    return *r;
}

BlobHandle& openBlob(const rt::Dynamic& v) {
    auto* b = v.as<BlobHandle>();
    if (!b) rt::throwError(rt::String("Invalid sqlite BLOB handle"));
    if (!b->isOpen()) rt::throwError(rt::String("Sqlite BLOB is closed"));
    return *b;
}

}  // namespace sqlitemod
