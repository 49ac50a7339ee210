#pragma once
// The rows of one request, fetched from the module one at a time as they are asked for.
#include <memory>

#include "app/db/ConnectionLock.hpp"
#include "app/db/ResultOwner.hpp"
#include "app/db/ResultSet.hpp"
#include "app/db/RowQueue.hpp"
#include "runtime/core/NativeRows.hpp"
#include "runtime/core/Slab.hpp"

namespace kestrin::db {

class SqliteConnection;

class SqliteResultSet : public ResultSet {
    RT_CLASS(SqliteResultSet)
public:
    // A result set on the module's handle, with its first row fetched unless the module said it
    // has none, listed with the connection; the reference handed back is the caller's. Called under
    // the connection's lock.
    static rt::Ref<ResultSet> open(SqliteConnection& connection, rt::Dynamic r, bool mayHaveRows);

    rt::Dynamic r;  // the module's result handle; used under the lock
    RowQueue cache;  // rows fetched and not yet handed out, oldest first

    // The connection that made it, or the one written to it since; null once that one is gone.
    rt::Ref<SqliteConnection> connection() const;
    // The lock of the connection that made it; it guards the handle, the cache (but for the ready
    // row) and a connection written to it.
    ConnectionLock::Held hold() const { return owner().lock->hold(); }
    void setConnection(const rt::Ref<SqliteConnection>& c);

    int get_nfields() override;
    int get_length() override;
    bool hasNext() override;
    rt::Dynamic next() override;
    // The next row straight from the module, or null.
    rt::Dynamic doNext();
    rt::Ref<rt::List> results() override;
    rt::String getResult(int n) override;
    int64_t getIntResult(int n) override;
    double getFloatResult(int n) override;
    void close() override;

protected:
    // Only `open` builds one.
    ~SqliteResultSet() override = default;

private:
    // Fetches the first row when `fetch` is set.
    SqliteResultSet(SqliteConnection& connection, rt::Dynamic r, bool fetch);
    // Made in the slab of the connection that makes it, under its lock; freed on any thread.
    static void* operator new(size_t size, SqliteConnection& maker);
    static void operator delete(void* slot, SqliteConnection&) noexcept { rt::freeSlabSlot(slot); }
    static void operator delete(void* slot) noexcept { rt::freeSlabSlot(slot); }
    // What doNext gives, inline on the hot paths.
    [[gnu::always_inline]] rt::Dynamic fetch() {
        rt::NativeRows* native = owner().native;
        return native ? native->nextRow(r) : fetchByPrimitive();
    }
    rt::Dynamic fetchByPrimitive();
    // Held by the block it is made in, so that making it adds no reference; never replaced, so
    // that its lock is reached without the lock.
    const ResultOwner& owner() const { return *static_cast<const ResultOwner*>(rt::Slab::sharedOf(this)); }
    // Set once a connection is written to it; weak as the owner's link.
    std::unique_ptr<rt::WeakRef<SqliteConnection>> written_;
};

}  // namespace kestrin::db
