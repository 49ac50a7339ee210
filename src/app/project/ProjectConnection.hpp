#pragma once
// The one process-wide connection to the project database: published by
// ProjectHelper::openProject, read by the Lua sessions' path look-ups. Plain, without a lock.
#include "app/db/SqliteConnection.hpp"

namespace kestrin::project {

class ProjectConnection {
public:
    static rt::Ref<db::SqliteConnection> get();
    static void set(rt::Ref<db::SqliteConnection> connection);
};

}  // namespace kestrin::project
