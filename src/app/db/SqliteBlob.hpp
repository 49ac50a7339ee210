#pragma once
// Piecewise access to one BLOB value of one row.
#include "app/db/SqliteConnection.hpp"
#include "runtime/core/Module.hpp"

namespace kestrin::db {

class SqliteBlob : public rt::Object {
    RT_CLASS(SqliteBlob)
public:
    SqliteBlob(const rt::Ref<SqliteConnection>& connection, const rt::String& table, const rt::String& column,
               int64_t rowid);

    // Both used under the lock of the connection that opened it.
    rt::Dynamic b;  // the module's BLOB handle; null once closed
    rt::Dynamic c;  // the connection's handle, copied at the open

    ConnectionLock::Held hold() const { return lock_->hold(); }

    rt::Ref<SqliteConnection> connection() const { return connection_.lock(); }
    void setConnection(const rt::Ref<SqliteConnection>& c) { connection_ = c; }

    int size();
    // Copies len bytes between the buffer at pos and the BLOB at offset. The values go to the
    // module as they are, which refuses a buffer that is not bytes, a number that is not whole
    // and a range outside either side. A null buffer does nothing.
    void write(const rt::Dynamic& bytes, const rt::Dynamic& pos, const rt::Dynamic& len, const rt::Dynamic& offset);
    void read(const rt::Dynamic& bytes, const rt::Dynamic& pos, const rt::Dynamic& len, const rt::Dynamic& offset);
    void close();

protected:
    // Only `make` builds one: it lists `this` with its connection.
    ~SqliteBlob() override = default;

private:
    void transfer(const rt::Ref<rt::Primitive>& fn, const rt::Dynamic& bytes, const rt::Dynamic& pos,
                  const rt::Dynamic& len, const rt::Dynamic& offset);
    rt::WeakRef<SqliteConnection> connection_;
    SharedConnectionLock lock_;  // the lock of the connection that opened it
};

}  // namespace kestrin::db
