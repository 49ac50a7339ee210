/*
 * Registers the Connection and ResultSet interfaces once each, so implementations can name them.
 */
#include "app/db/Connection.hpp"
#include "runtime/core/ClassBuilder.hpp"

namespace kestrin::db {

rt::Class* Connection::interfaceClass() {
    static rt::Class* c = rt::registerInterface("Connection");
    return c;
}

rt::Class* ResultSet::interfaceClass() {
    static rt::Class* c = rt::registerInterface("ResultSet");
    return c;
}

namespace {
// Runs both registrations during static initialization, before any use.
[[maybe_unused]] const bool registered = (Connection::interfaceClass(), ResultSet::interfaceClass(), true);
}

}  // namespace kestrin::db
