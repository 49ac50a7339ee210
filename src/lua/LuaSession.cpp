/*
 * Implements a session's resource bookkeeping. listOf maps each Resource to its array field, and
 * track, untrack and snapshot each take the manager's lock before touching that array, so hooks
 * firing on other threads and a termination that nulls the lists see one consistent state.
 * listHook builds the one-argument functions that feed track and untrack while holding the session
 * weakly. An item that can no longer be listed is closed at once through closeUnowned. The
 * registration exposes the fields to the host by name.
 */
#include "lua/LuaSession.hpp"

#include "lua/LuaJIT.hpp"
#include "lua/LuaManager.hpp"
#include "net/WebServerClient.hpp"
#include "runtime/core/ClassBuilder.hpp"

namespace kestrin::lua {

// alive_ starts true and sits behind a shared_ptr, so objects that outlive the session can keep
// reading the flag after the session itself is freed.
LuaSession::LuaSession() : alive_(std::make_shared<std::atomic<bool>>(true)) {}
LuaSession::~LuaSession() = default;

// Returns a reference to the field itself, so callers see it being null after termination; threads
// is returned after the switch, which also covers a value outside the enumerators.
rt::Ref<rt::Array>& LuaSession::listOf(Resource list) {
    switch (list) {
        case Resource::timers:
            return timers;
        case Resource::sounds:
            return sounds;
        case Resource::sockets:
            return sockets;
        case Resource::openedConnections:
            return openedConnections;
        case Resource::threads:
            break;
    }
    return threads;
}

const rt::Ref<rt::Array>& LuaSession::listOf(Resource list) const {
    // The const overload reuses the one switch through a cast and hands the result back as const.
    return const_cast<LuaSession*>(this)->listOf(list);
}

bool LuaSession::track(Resource list, const rt::Dynamic& item) {
    std::lock_guard<rt::Mutex> g(LuaManager::lock());
    auto& items = listOf(list);
    // A null list means the session was terminated; the false tells the hook to close the item
    // itself.
    if (!items) return false;
    // A socket bound and then connected reports twice; its one close must unlist it.
    if (list == Resource::sockets && items->indexOf(item) >= 0) return true;
    items->push(item);
    return true;
}

bool LuaSession::untrack(Resource list, const rt::Dynamic& item) {
    std::lock_guard<rt::Mutex> g(LuaManager::lock());
    auto& items = listOf(list);
    // A null list short-circuits to false without calling remove.
    return items && items->remove(item);
}

std::vector<rt::Dynamic> LuaSession::snapshot(Resource list) const {
    std::lock_guard<rt::Mutex> g(LuaManager::lock());
    auto& items = listOf(list);
    // The copy is taken under the lock, so the caller can iterate without holding it while hooks
    // or termination change the array.
    return items ? items->items() : std::vector<rt::Dynamic>();
}

rt::Dynamic LuaSession::output() const {
    std::lock_guard<rt::Mutex> g(LuaManager::lock());
    // Read under the lock so a termination clearing logLua on another thread cannot race this
    // copy.
    return logLua;
}

namespace {

rt::Dynamic listHook(LuaSession& session, LuaSession::Resource list, bool add) {
    // The hook keeps only a weak reference: once the session is freed, weak.lock() gives null, an
    // add then closes the item and a remove does nothing.
    rt::WeakRef<LuaSession> weak(&session);
    return rt::Dynamic(rt::makeFunction(1, [weak, list, add](rt::Args args) -> rt::Dynamic {
        const rt::Dynamic& item = rt::arg(args, 0);
        if (item.isNull()) return rt::Dynamic();
        auto s = weak.lock();
        if (!add) {
            if (s) s->untrack(list, item);
        } else if (!s || !s->track(list, item)) {
            LuaSession::closeUnowned(item);
        }
        return rt::Dynamic();
    }));
}

}  // namespace

void LuaSession::closeUnowned(const rt::Dynamic& item) { rt::callMethod(item, rt::String("close"), {}); }

rt::Dynamic LuaSession::trackingHook(Resource list) { return listHook(*this, list, true); }
rt::Dynamic LuaSession::untrackingHook(Resource list) { return listHook(*this, list, false); }

// True only when webClient holds a net::WebServerClient; null or any other value gives false.
bool LuaSession::isWebSession() const { return webClient.as<net::WebServerClient>() != nullptr; }

// threadOwner is a property so that writes pass through setThreadOwner, which also marks the
// session as a script thread; dispatchers is exposed read-only as its records.
RT_REGISTER(LuaSession, "LuaSession", [](rt::ClassBuilder<LuaSession>& b) {
    b.field<&LuaSession::name>("name")
        .field<&LuaSession::owner>("owner")
        .field<&LuaSession::thread>("thread")
        .property(
            "threadOwner", [](LuaSession& s) { return rt::Dynamic(s.threadOwner.lock()); },
            [](LuaSession& s, const rt::Dynamic& v) { s.setThreadOwner(v.ref<LuaSession>()); })
        .field<&LuaSession::supportStage>("supportStage")
        .field<&LuaSession::webClient>("webClient")
        .field<&LuaSession::logLua>("logLua")
        .field<&LuaSession::luaExit>("luaExit")
        .field<&LuaSession::luaProject>("luaProject")
        .field<&LuaSession::lua>("lua")
        .field<&LuaSession::onError>("onError")
        .field<&LuaSession::onUnhandledException>("onUnhandledException")
        .field<&LuaSession::onEventAdded>("onEventAdded")
        .field<&LuaSession::onEventRemoved>("onEventRemoved")
        .field<&LuaSession::onBeforeEventDispatch>("onBeforeEventDispatch")
        .field<&LuaSession::timers>("timers")
        .field<&LuaSession::sounds>("sounds")
        .field<&LuaSession::sockets>("sockets")
        .field<&LuaSession::openedConnections>("openedConnections")
        .field<&LuaSession::threads>("threads")
        .property("dispatchers", [](LuaSession& s) { return rt::Dynamic(s.dispatchers.records()); });
});

}  // namespace kestrin::lua
