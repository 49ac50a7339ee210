// The end of one session: its script-thread children first, then its listeners and VM, and
// everything its script opened, each resource on its own so one failure leaks nothing else.
#include <chrono>

#include "kit/media/Sound.hpp"
#include "kit/text/Font.hpp"
#include "kit/utils/Timer.hpp"
#include "lua/LuaJIT.hpp"
#include "lua/LuaManager.hpp"
#include "runtime/core/Error.hpp"
#include "runtime/core/Trace.hpp"
#include "runtime/net/Socket.hpp"

namespace kestrin::lua {

namespace {

using Guard = std::lock_guard<rt::Mutex>;

constexpr int kSocketsLetGoWithinMs = 500;

void traceFailure(const rt::String& prefix) { RT_TRACE(rt::Dynamic(prefix + rt::describeCurrentException())); }

template <class Step>
void guarded(const char* prefix, Step step) {
    try {
        step();
    } catch (...) {
        traceFailure(rt::String(prefix));
    }
}

void call(const rt::Dynamic& target, const char* method, rt::Args args = {}) {
    rt::callMethod(target, rt::String(method), args);
}

void dropHooks(const rt::Dynamic& target, const char* first, const char* second) {
    rt::setField(target, rt::String(first), rt::Dynamic());
    rt::setField(target, rt::String(second), rt::Dynamic());
}

// Takes the last entry off, or null when the list is empty (or gone).
rt::Dynamic takeLast(const rt::Ref<rt::Array>& list) { return list && list->length() ? list->pop() : rt::Dynamic(); }

void closeSounds(LuaSession& session) {
    if (!session.sounds) return;
    for (const rt::Dynamic& sound : std::vector<rt::Dynamic>(session.sounds->items()))
        guarded("Close sound error: ", [&] { call(sound, "close"); });
    session.sounds = nullptr;
}

void stopTimers(LuaSession& session) {
    if (!session.timers) return;
    for (rt::Dynamic timer; !(timer = takeLast(session.timers)).isNull();)
        guarded("", [&] {
            call(timer, "stop");
            // The timer's own thread may be using its hooks meanwhile.
            if (auto* kitTimer = timer.as<nme::Timer>()) kitTimer->dropHooks();
        });
    session.timers = nullptr;
}

bool isClosed(const rt::Dynamic& socket) { return rt::getField(socket, rt::String("_closed")).asBool(); }

// Each socket on its own: one that fails to shut down or close is traced and the others are
// still released; sockets a script closed already are only unhooked.
void closeSockets(LuaSession& session) {
    if (!session.sockets) return;
    std::vector<rt::Dynamic> sockets = session.sockets->items();
    bool shutDown = false;
    for (const rt::Dynamic& socket : sockets)
        guarded("", [&] {
            if (isClosed(socket)) return;
            const rt::Dynamic both[] = {rt::Dynamic(true), rt::Dynamic(true)};
            call(socket, "shutdown", rt::Args(both));
            shutDown = true;
        });
    // The shutdown woke the threads that still wait on the sockets: once they return, the close
    // releases each descriptor (and a listener's port) at once, where it would otherwise fall
    // to the last of them. A plain wait, not a stop-aware one: a session may be ended from inside
    // its own VM, already stopped here. One that never returns has the close left to it.
    if (shutDown) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kSocketsLetGoWithinMs);
        for (const rt::Dynamic& socket : sockets)
            if (auto* s = socket.as<rt::Socket>()) s->descriptor().waitUnused(deadline);
    }
    for (rt::Dynamic socket; !(socket = takeLast(session.sockets)).isNull();) {
        guarded("", [&] {
            if (!isClosed(socket)) call(socket, "close");
        });
        guarded("", [&] { dropHooks(socket, "__onConnectSocket", "__onCloseSocket"); });
    }
    session.sockets = nullptr;
}

void closeConnections(LuaSession& session) {
    if (!session.openedConnections) return;
    for (rt::Dynamic connection; !(connection = takeLast(session.openedConnections)).isNull();)
        guarded("Can't close sqlite DB: ", [&] { call(connection, "close"); });
}

void leaveFonts(LuaManager& manager, LuaSession& session) {
    if (!manager.fonts) return;
    const rt::Dynamic self(&session);
    for (const rt::Dynamic& entry : std::vector<rt::Dynamic>(manager.fonts->items())) {
        auto* record = entry.as<RegisteredFont>();
        if (!record || !record->luaSessions) continue;
        record->luaSessions->remove(self);
        if (record->luaSessions->length() == 0)
            guarded("", [&] { nme::Font::unregisterFontData(rt::Dynamic(record->font)); });
    }
}

rt::Ref<LuaSession> firstLiveChild(const LuaSession& session) {
    Guard g(LuaManager::lock());
    if (!session.threads) return nullptr;
    for (const rt::Dynamic& entry : session.threads->items())
        if (auto* child = entry.as<LuaSession>(); child && child != &session && child->isAlive())
            return rt::Ref<LuaSession>(child);
    return nullptr;
}

}  // namespace

void LuaManager::terminateLuaInstance(const rt::Ref<LuaSession>& session) {
    if (!session) return;
    // Children first, each taking the lock itself. The list changes meanwhile (a child that
    // ends with nothing open leaves it), so each round takes the first child not yet ended.
    while (rt::Ref<LuaSession> child = firstLiveChild(*session)) terminateLuaInstance(child);
    Guard g(lock());
    session->alive_->store(false);
    if (session->owner) session->owner->remove(rt::Dynamic(session));
    session->logLua = rt::Dynamic();
    guarded("", [&] {
        clearLuaInstanceEvents(session);
        if (session->lua) session->lua->terminate();
    });
    if (session->isScriptThread() && session->thread) guarded("", [&] { session->thread->post(rt::Dynamic()); });
    closeSounds(*session);
    stopTimers(*session);
    guarded("", [&] { closeSockets(*session); });
    closeConnections(*session);
    leaveFonts(*this, *session);
}

}  // namespace kestrin::lua
