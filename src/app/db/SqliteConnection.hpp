#pragma once
// A connection to one SQLite database file through the native module. It lists the result sets
// it made that are not closed and the BLOBs it opened, so closing it ends those first.
#include "app/db/Connection.hpp"
#include "app/db/ConnectionLock.hpp"
#include "app/db/ResultOwner.hpp"
#include "runtime/core/Slab.hpp"

namespace rt {
class Bytes;
class NativeRows;
}  // namespace rt

namespace kestrin::db {

class SqliteBlob;
class SqliteResultSet;

class SqliteConnection : public Connection {
    RT_CLASS(SqliteConnection)
public:
    explicit SqliteConnection(const rt::String& file);

    rt::Dynamic c;  // the module's handle; kept after closing; used under the lock
    rt::Ref<rt::Array> blobs;  // open BLOBs, oldest first
    rt::Ref<rt::Array> requests;  // result sets not closed, oldest first

    rt::Ref<ResultSet> request(const rt::String& sql, const rt::Ref<rt::Array>& params = nullptr) override;
    // Result sets first, then BLOBs, then the native connection. Subclasses call it first. A
    // second close of the handle it ended does nothing; a request on it still fails.
    void close() override;
    rt::String escape(const rt::String& s) override;
    rt::String quote(const rt::String& s) override;
    void addValue(rt::StringBuilder& buffer, const rt::Dynamic& value) override;
    int64_t lastInsertId() override;
    rt::String dbName() override { return rt::String("SQLite"); }
    void startTransaction() override;
    void commit() override;
    void rollback() override;
    rt::Ref<SqliteBlob> blobOpen(const rt::String& table, const rt::String& column, int64_t rowid);

    // The text that addValue appends for a value.
    rt::String sqlValue(const rt::Dynamic& value);

    // Taken for every use of the lists, here and by the result sets and BLOBs made here.
    const SharedConnectionLock& lock() const { return lock_; }
    ConnectionLock::Held hold() const { return lock_->hold(); }

protected:
    // Only `make` builds one: its result sets and BLOBs link back to `this`.
    ~SqliteConnection() override = default;

private:
    friend class SqliteResultSet;
    friend class SqliteBlob;
    // Takes the first entry of `list` that is `item` out of it.
    static void unlist(const rt::Ref<rt::Array>& list, const rt::Object* item);
    template <class T>
    void closeListed(rt::Ref<rt::Array> list);
    // Where its result sets are made; its blocks hold their ResultOwner.
    rt::Slab resultSlab_;
    rt::Dynamic requestArgs_[2];  // connection handle and SQL text of the last request
    rt::NativeRows* native_ = nullptr;  // the handle in requestArgs_[0], when it takes direct calls
    bool closing_ = false;  // while close() runs, closed entries are taken out in one sweep
    rt::Dynamic closed_;  // the handle the last close ended
    SharedConnectionLock lock_;
};

}  // namespace kestrin::db
