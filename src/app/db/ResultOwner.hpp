#pragma once
// What the result sets of one connection link back to: the connection, weakly (it lists them, not
// the other way round), and its lock, which they keep when it is gone. The connection makes one;
// the blocks its result sets are made in hold it (rt::Slab), so a result set adds to no count.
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
