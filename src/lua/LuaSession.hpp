#pragma once
// One Lua session: a VM and everything its script opened, the thread it belongs to, and the
// hooks through which the VM and the event machinery report to it. Made only by
// LuaManager::makeLuaInstance; scripts never see it, the host reads its fields by name.
#include <atomic>
#include <memory>

#include "kit/events/OwnedDispatchers.hpp"
#include "runtime/core/Containers.hpp"
#include "runtime/thread/Thread.hpp"

namespace kestrin {
class LuaJIT;
}

namespace kestrin::lua {

class LuaManager;

class LuaSession : public rt::Object {
    RT_CLASS(LuaSession)
public:
    // The resource lists that termination releases. Each is changed from more than one thread
    // (hooks run on whichever thread connects, closes or stops), so every change goes through
    // track/untrack, which hold the manager's lock.
    enum class Resource { timers, sounds, sockets, openedConnections, threads };

    // ---- the 21 fields, in their order ----
    rt::String name;  // chunk name of the session's script
    rt::Ref<rt::Array> owner;  // LuaManager::luaSessions / luaWebSessions, or null
    rt::Ref<rt::Thread> thread;  // the thread that made the session
    rt::WeakRef<LuaSession> threadOwner;  // parent of a script thread (weak: the parent lists it)
    bool supportStage = false;  // only the run view's session shows the stage proxy
    rt::Dynamic webClient;  // the page server's connection of a web session
    rt::Dynamic logLua;  // function(message, level) or null
    rt::Dynamic luaExit;  // function(code, restart) or null
    rt::Dynamic luaProject;  // the project table
    rt::Ref<kestrin::LuaJIT> lua;  // the VM, from runLuaInstance on
    rt::Dynamic onError;  // function(message)
    rt::Dynamic onUnhandledException;  // function(error, stack)
    rt::Dynamic onEventAdded;  // function(dispatcher, listener)
    rt::Dynamic onEventRemoved;  // function(dispatcher, listener)
    rt::Dynamic onBeforeEventDispatch;  // function(event, listener) -> event
    rt::Ref<rt::Array> timers;  // running Timers; null once terminated
    rt::Ref<rt::Array> sounds;  // kit Sounds; null once terminated
    rt::Ref<rt::Array> sockets;  // connected or bound LuaSocket / LuaSSLSocket; null once terminated
    rt::Ref<rt::Array> openedConnections;  // LuaSqliteConnection; emptied by termination
    rt::Ref<rt::Array> threads;  // child sessions of script threads
    nme::OwnedDispatchers dispatchers;  // dispatchers on which the session owns listeners

    // `logLua` read under the manager's lock (termination clears it from another thread).
    rt::Dynamic output() const;

    // The manager that made the session (its currentStage, its fonts).
    LuaManager* manager() const { return manager_.get(); }

    // Appends under the manager's lock; nothing once the list is gone (the session ended), and
    // then false. A socket is listed once.
    bool track(Resource list, const rt::Dynamic& item);
    // Removes the first equal entry under the manager's lock; false when there is none.
    bool untrack(Resource list, const rt::Dynamic& item);
    // A copy of the list taken under the lock (empty once the list is gone).
    std::vector<rt::Dynamic> snapshot(Resource list) const;

    // Hook values for the objects scripts open (`__onTimerStart`, `__onConnectSocket`,
    // `__onCloseSocket`, `__onCloseConnection`, ...): a function of one argument that tracks or
    // untracks it in `list`. They hold the session weakly and ignore a null argument.
    rt::Dynamic trackingHook(Resource list);
    rt::Dynamic untrackingHook(Resource list);
    // What a script opens while its session ends, too late for the session's lists, is closed
    // at once: nothing else would ever close it.
    static void closeUnowned(const rt::Dynamic& item);

    // False from the session's termination on; objects that outlive the session (a Timer kept
    // by a script) test it before calling back (nme::Timer::bindHooks).
    std::shared_ptr<const std::atomic<bool>> alive() const { return alive_; }
    bool isAlive() const { return alive_->load(); }
    bool isWebSession() const;
    // Whether the session runs a script thread (it had a parent, which may be gone by now).
    bool isScriptThread() const { return scriptThread_; }
    void setThreadOwner(const rt::Ref<LuaSession>& parent) {
        threadOwner = rt::WeakRef<LuaSession>(parent);
        scriptThread_ = true;
    }

    rt::String toString() const override { return rt::String("[LuaSession ") + name + "]"; }

    LuaSession();
    ~LuaSession() override;

private:
    friend class LuaManager;
    rt::Ref<rt::Array>& listOf(Resource list);
    const rt::Ref<rt::Array>& listOf(Resource list) const;
    rt::Ref<LuaManager> manager_;
    std::shared_ptr<std::atomic<bool>> alive_;
    bool scriptThread_ = false;
};

}  // namespace kestrin::lua
