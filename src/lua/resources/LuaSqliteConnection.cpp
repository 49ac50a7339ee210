/*
 * Ties a connection's close to its hook. The close hook is read and replaced under one mutex, so a
 * session dropping it can race a close on another thread. The call itself runs outside that lock.
 */
#include "lua/resources/LuaSqliteConnection.hpp"

#include <utility>

#include "runtime/core/ClassBuilder.hpp"

namespace kestrin::lua {

void LuaSqliteConnection::close() {
    // The base close comes first, so the hook is told only after the connection has closed.
    db::SqliteConnection::close();
    // This copy taken under the lock stays valid even if the hook is replaced or dropped while it
    // runs.
    rt::Dynamic hook = closeHook();
    if (hook.isNull()) return;
    const rt::Dynamic self(static_cast<rt::Object*>(this));
    rt::callFunction(hook, rt::Args(&self, 1));
}

rt::Dynamic LuaSqliteConnection::closeHook() const {
    std::lock_guard<std::mutex> g(hookLock_);
    return __onCloseConnection;
}

void LuaSqliteConnection::setCloseHook(const rt::Dynamic& hook) {
    rt::Dynamic old = hook;  // the one replaced is released outside the lock
    std::lock_guard<std::mutex> g(hookLock_);
    std::swap(old, __onCloseConnection);
}

RT_REGISTER(LuaSqliteConnection, "LuaSqliteConnection", [](rt::ClassBuilder<LuaSqliteConnection>& b) {
    // Shared by script threads, as its base class.
    b.threadUse(rt::ThreadUse::AnyThread)
        .extends<db::SqliteConnection>()
        .constructor<rt::String>("path")
        .property(
            "__onCloseConnection", [](LuaSqliteConnection& c) { return c.closeHook(); },
            [](LuaSqliteConnection& c, const rt::Dynamic& v) { c.setCloseHook(v); })
        .method("close", 0, [](LuaSqliteConnection& c, rt::Args) -> rt::Dynamic {
            c.close();
            return rt::Dynamic();
        });
});

}  // namespace kestrin::lua
