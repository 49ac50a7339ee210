#include "lua/resources/LuaSqliteConnection.hpp"

#include "runtime/core/ClassBuilder.hpp"

namespace kestrin::lua {

void LuaSqliteConnection::close() {
    db::SqliteConnection::close();
    rt::Dynamic hook = __onCloseConnection;
    if (hook.isNull()) return;
    const rt::Dynamic self(static_cast<rt::Object*>(this));
    rt::callFunction(hook, rt::Args(&self, 1));
}

RT_REGISTER(LuaSqliteConnection, "LuaSqliteConnection", [](rt::ClassBuilder<LuaSqliteConnection>& b) {
    b.extends<db::SqliteConnection>()
        .constructor<rt::String>("path")
        .field<&LuaSqliteConnection::__onCloseConnection>("__onCloseConnection")
        .method("close", 0, [](LuaSqliteConnection& c, rt::Args) -> rt::Dynamic {
            c.close();
            return rt::Dynamic();
        });
});

}  // namespace kestrin::lua
