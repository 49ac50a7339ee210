#pragma once
// Lib.WebServer: start, query and stop page servers whose pages run in this manager's sessions.
#include "runtime/core/Containers.hpp"

namespace kestrin::lua {

class LuaManager;
class LuaSession;

class LuaServer {
public:
    static rt::Ref<rt::Anon> getDeclaration(LuaManager& manager, LuaSession& session);
    // The completion callback as the page server's worker calls it: handed to the main thread's
    // job queue when `session` runs there, called on the worker otherwise (the VM's lock keeps
    // the entries apart); dropped once the session has ended.
    static rt::Dynamic deliverToSession(LuaSession& session, const rt::Dynamic& callback, bool onMainThread);
};

}  // namespace kestrin::lua
