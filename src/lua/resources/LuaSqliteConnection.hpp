#pragma once
// The SQLite connection a script opens through Lib.SQLight: every close tells the creating
// session's hook, which takes the connection off the session's list.
#include <mutex>

#include "app/db/SqliteConnection.hpp"

namespace kestrin::lua {

class LuaSqliteConnection : public db::SqliteConnection {
    RT_CLASS(LuaSqliteConnection)
public:
    explicit LuaSqliteConnection(const rt::String& path) : db::SqliteConnection(path) {}

    rt::Dynamic __onCloseConnection;  // function(connection) or null; set before scripts see it

    // No closed flag: a second close tells the hook again.
    void close() override;

    // The hook as scripts see it: the session drops it at its end while another thread may close.
    rt::Dynamic closeHook() const;
    void setCloseHook(const rt::Dynamic& hook);

private:
    mutable std::mutex hookLock_;
};

}  // namespace kestrin::lua
