// Runs the page server's ".lua" pages: one web session per request, run and terminated on the
// server's worker thread before the buffered response goes out. Made, run and closed on that one
// thread: a VM closed on another thread, its memory still in this thread's cache and allocator,
// costs the process more than the worker saves.
#include "lua/ApiTables.hpp"
#include "lua/LuaManager.hpp"
#include "net/WebServerClient.hpp"
#include "runtime/core/Trace.hpp"

namespace kestrin::lua {

namespace {

rt::Dynamic traceOutput() {
    static const rt::Dynamic fn(rt::makeFunction(2, [](rt::Args args) -> rt::Dynamic {
        rt::trace(rt::arg(args, 0));
        return rt::Dynamic();
    }));
    return fn;
}

// False while the manager ends (or without one), or when the end of the run ended the page's
// session before the page did: the page answers 503.
bool runPage(net::WebServerClient& client, const rt::Dynamic& managerValue, const rt::String& chunkName,
             const rt::String& text) {
    auto* manager = managerValue.as<LuaManager>();
    if (!manager || LuaManager::isLuaTerminating) return false;
    rt::Ref<LuaSession> session =
        manager->makeLuaInstance(LuaManager::luaWebSessions(), chunkName, false, rt::Dynamic(&client), traceOutput(),
                                 rt::Dynamic(), makeProjectTable());
    if (!session) return false;
    // A page that runs too long, or outlives its server, is ended through its session's stop.
    rt::Ref<LuaManager> owner(manager);
    client.watchPage([owner, session] { owner->terminateLuaInstance(session); });
    manager->runLuaInstance(text, session);
    // Ended meanwhile by the end of the run: what the page wrote is cut short, not an answer.
    const bool endedByTheRun = !session->isAlive();
    manager->terminateLuaInstance(session);
    return !endedByTheRun;
}

const bool installed = (net::WebServerClient::setPageRunner(&runPage), true);

}  // namespace

}  // namespace kestrin::lua
