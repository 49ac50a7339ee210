/*
 * Gives scripts SQLight.Connection, which opens a SQLite connection and lists it in the session's
 * openedConnections until it is closed. The session is held weakly. A connection opened after the
 * session is gone, or one the session refuses to list, is closed at once through closeUnowned. A
 * listed connection gets a close hook that takes it back off the list.
 */
#include "lua/api/LuaSQLight.hpp"

#include "lua/LuaSession.hpp"
#include "lua/api/ApiRegistration.hpp"
#include "lua/api/Declaration.hpp"
#include "lua/resources/LuaSqliteConnection.hpp"

namespace kestrin::lua {

rt::Ref<rt::Anon> LuaSQLight::getDeclaration(LuaSession& session) {
    rt::WeakRef<LuaSession> owner(&session);
    auto connect = api::function(1, "(path: String): LuaSqliteConnection", [owner](const api::Params& p) {
        // A failure to open reaches the script before anything is listed.
        auto connection = rt::make<LuaSqliteConnection>(p.text(0));
        const rt::Dynamic value(connection);
        rt::Ref<LuaSession> s = owner.lock();
        if (!s || !s->track(LuaSession::Resource::openedConnections, value)) {
            LuaSession::closeUnowned(value);
        } else {
            connection->__onCloseConnection = api::function(
                1, "(connection: LuaSqliteConnection): Void",
                [untrack = s->untrackingHook(LuaSession::Resource::openedConnections)](const api::Params& c) {
                    // Only a call whose first argument really is a connection reaches the
                    // untracking hook.
                    if (c.instance<LuaSqliteConnection>(0)) rt::callFunction(untrack, c.args());
                    return rt::Dynamic();
                });
        }
        return value;
    });
    auto t = api::record();
    t->set("Connection", api::binding(api::classObject(LuaSqliteConnection::staticClass()), connect));
    return t;
}

KESTRIN_API_TABLE("SQLight",
                  [](LuaManager&, LuaSession& session) { return rt::Dynamic(LuaSQLight::getDeclaration(session)); });

}  // namespace kestrin::lua
