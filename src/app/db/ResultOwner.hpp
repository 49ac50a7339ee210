#pragma once
// What the result sets of one connection link back to: the connection, weakly (it lists them, not
// the other way round), and its lock, which they keep when it is gone. The connection makes one
// and pays its result sets' counts of it in advance, so making a result set adds to no count
// atomically.
#include "app/db/ConnectionLock.hpp"

namespace kestrin::db {

class SqliteConnection;

class ResultOwner final : public rt::Object {
public:
    ResultOwner(SqliteConnection* connection, SharedConnectionLock lock);
    ~ResultOwner() override;

    const rt::WeakRef<SqliteConnection> connection;
    const SharedConnectionLock lock;
};

}  // namespace kestrin::db
