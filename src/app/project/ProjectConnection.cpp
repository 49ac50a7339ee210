/*
 * Keeps the process-wide project connection in one heap slot that is never freed, so get and set
 * still work during static destruction; set replaces the reference, and null clears it.
 */
#include "app/project/ProjectConnection.hpp"

namespace kestrin::project {

namespace {
rt::Ref<db::SqliteConnection>& current() {
    static rt::Ref<db::SqliteConnection>* connection =
        new rt::Ref<db::SqliteConnection>();  // outlives static destruction
    return *connection;
}
}  // namespace

rt::Ref<db::SqliteConnection> ProjectConnection::get() { return current(); }
void ProjectConnection::set(rt::Ref<db::SqliteConnection> connection) { current() = std::move(connection); }

}  // namespace kestrin::project
