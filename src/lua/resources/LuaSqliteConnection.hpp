#pragma once
// The SQLite connection a script opens through Lib.SQLight: every close tells the creating
// session's hook, which takes the connection off the session's list.
#include "app/db/SqliteConnection.hpp"

namespace kestrin::lua {

class LuaSqliteConnection : public db::SqliteConnection {
    RT_CLASS(LuaSqliteConnection)
public:
    explicit LuaSqliteConnection(const rt::String& path) : db::SqliteConnection(path) {}

    rt::Dynamic __onCloseConnection;  // function(connection) or null

    // No closed flag: a second close tells the hook again.
    void close() override;
};

}  // namespace kestrin::lua
