// Runs the page server's ".lua" pages: one web session per request, run and terminated on the
// server's worker thread before the buffered response goes out. The sessions are made ahead and
// their VMs closed behind by the server's WebSessionPool.
#include "lua/ApiTables.hpp"
#include "lua/LuaManager.hpp"
#include "lua/WebSessionPool.hpp"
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

// The server's pool of sessions made ahead; null for a client of no server, or once the server
// is stopping.
std::shared_ptr<WebSessionPool> poolOf(net::WebServerClient& client, LuaManager& manager) {
    if (!client.pages) return nullptr;
    auto helper = client.pages->helper([&] { return std::make_shared<WebSessionPool>(rt::Ref<LuaManager>(&manager)); });
    return std::static_pointer_cast<WebSessionPool>(helper);
}

// False while the manager ends (or without one), or when the end of the run ended the page's
// session before the page did: the page answers 503.
bool runPage(net::WebServerClient& client, const rt::Dynamic& managerValue, const rt::String& chunkName,
             const rt::String& text) {
    auto* manager = managerValue.as<LuaManager>();
    if (!manager || LuaManager::isLuaTerminating) return false;
    std::shared_ptr<WebSessionPool> pool = poolOf(client, *manager);
    const rt::Dynamic clientValue(&client);
    rt::Ref<LuaSession> session = pool ? pool->take(clientValue, chunkName, traceOutput()) : nullptr;
    const bool prepared = bool(session);
    if (!prepared)
        session = manager->makeLuaInstance(LuaManager::luaWebSessions(), chunkName, false, clientValue, traceOutput(),
                                           rt::Dynamic(), makeProjectTable());
    if (!session) return false;
    // A page that runs too long, or outlives its server, is ended through its session's stop.
    rt::Ref<LuaManager> owner(manager);
    client.watchPage([owner, session] { owner->terminateLuaInstance(session); });
    if (prepared) manager->runArmedLuaInstance(text, session);
    else manager->runLuaInstance(text, session);
    // Ended meanwhile by the end of the run: what the page wrote is cut short, not an answer.
    const bool endedByTheRun = !session->isAlive();
    if (pool) pool->retire(session);
    else manager->terminateLuaInstance(session);
    return !endedByTheRun;
}

const bool installed = (net::WebServerClient::setPageRunner(&runPage), true);

}  // namespace

}  // namespace kestrin::lua
