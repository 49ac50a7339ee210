#pragma once
// What the result sets of one connection link back to: the connection, weakly (it lists them, not
// the other way round), its lock, which they keep when it is gone, and the module's connection
// handle it was opened with, which their rows are fetched through when it takes direct calls. The
// connection makes one; the blocks its result sets are made in hold it (rt::Slab), so a result set
// adds no reference.
#include "app/db/ConnectionLock.hpp"
#include "runtime/core/Dynamic.hpp"
#include "runtime/core/NativeRows.hpp"

namespace kestrin::db {

class SqliteConnection;

class ResultOwner final : public rt::Object {
public:
    ResultOwner(SqliteConnection* connection, SharedConnectionLock lock, rt::Dynamic handle);
    ~ResultOwner() override;

    const rt::WeakRef<SqliteConnection> connection;
    const SharedConnectionLock lock;
    const rt::Dynamic handle;
    rt::NativeRows* const native;  // the handle's direct calls, or null
};

}  // namespace kestrin::db
