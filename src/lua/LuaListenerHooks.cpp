// The session side of listener ownership: a session stamps the listeners added on its own
// thread, counts them per dispatcher, re-points the real stage onto its stage proxy before a
// stamped listener sees an event, and releases all of them when it fails or ends.
#include "kit/display/DisplayObjectContainer.hpp"
#include "kit/display/Stage.hpp"
#include "kit/events/FocusEvent.hpp"
#include "kit/events/MouseEvent.hpp"
#include "lua/LuaManager.hpp"

namespace kestrin::lua {

namespace {

// Counts and marks a listener only when the manager is not terminating and the listener is added
// on the session's own thread. A listener added from any other thread is left unmarked and
// uncounted, so the session never repoints its events.
void stamp(LuaSession& session, nme::EventDispatcher& dispatcher, nme::Listener& listener) {
    if (LuaManager::isLuaTerminating) return;
    if (!LuaManager::sameThread(session.thread, rt::Thread::current())) return;
    session.dispatchers.added(dispatcher);
    listener.setMarked(rt::Dynamic(&session));
}

// Lowers the session's count for this dispatcher. Unlike stamp it does not check the thread, but
// it also counts nothing while the manager terminates.
void unstamp(LuaSession& session, nme::EventDispatcher& dispatcher) {
    if (LuaManager::isLuaTerminating) return;
    session.dispatchers.removed(dispatcher);
}

// Wherever the real stage is the target, the currentTarget or a mouse or focus event's
// relatedObject, it becomes the manager's currentStage proxy. Returns null while terminating, and
// the event as it came when there is no real stage, no manager or no proxy.
rt::Ref<nme::Event> repoint(LuaSession& session, const rt::Ref<nme::Event>& event) {
    if (LuaManager::isLuaTerminating) return nullptr;
    rt::Ref<nme::Stage> stage = LuaManager::realStage();
    if (!stage) return event;
    rt::Ref<nme::DisplayObjectContainer> proxy = session.manager() ? session.manager()->currentStage : nullptr;
    if (!proxy) return event;  // no proxy to show: the listener sees the real stage, not nothing
    const rt::Object* real = stage.get();
    rt::Ref<nme::Event> e = event;
    if (auto* mouse = dynamic_cast<nme::MouseEvent*>(event.get()); mouse && mouse->relatedObject.get() == real) {
        // A copy keeps where the pointer was on the stage.
        e = mouse->clone();
        static_cast<nme::MouseEvent*>(e.get())->relatedObject = proxy;
        // The copy's targets are taken from the original event, so the two checks below re-point
        // them the same way as for an event that was not copied.
        e->target = event->target;
        e->currentTarget = event->currentTarget;
    } else if (auto* focus = dynamic_cast<nme::FocusEvent*>(event.get()); focus && focus->relatedObject.get() == real) {
        e = rt::make<nme::FocusEvent>(focus->type, focus->bubbles, focus->cancelable, proxy, focus->shiftKey,
                                      focus->keyCode, focus->direction);
        e->target = event->target;
        e->currentTarget = event->currentTarget;
    }
    // Checked one by one. For a click on a child of the stage seen by a listener on the stage,
    // target is the child and stays, while currentTarget is the real stage and becomes the proxy.
    if (e->target.get() == real) e->target = proxy;
    if (e->currentTarget.get() == real) e->currentTarget = proxy;
    return e;
}

// For a session value that is not a LuaSession: reads its named function field, calls it with the
// two arguments and returns what it returns.
rt::Dynamic callField(const rt::Dynamic& session, const char* name, const rt::Dynamic& a, const rt::Dynamic& b) {
    const rt::Dynamic args[] = {a, b};
    return rt::callFunction(rt::getField(session, rt::String(name)), rt::Args(args));
}

// The kit calls these slots with the session value; any other value goes by its fields.
const bool slotsInstalled = [] {
    auto& hooks = nme::sessionHooks();
    hooks.onEventAdded = [](const rt::Dynamic& session, nme::EventDispatcher& d, nme::Listener& l) {
        if (auto* s = session.as<LuaSession>()) stamp(*s, d, l);
        else callField(session, "onEventAdded", rt::Dynamic(&d), rt::Dynamic(&l));
    };
    hooks.onEventRemoved = [](const rt::Dynamic& session, nme::EventDispatcher& d, nme::Listener& l) {
        if (auto* s = session.as<LuaSession>()) unstamp(*s, d);
        else callField(session, "onEventRemoved", rt::Dynamic(&d), rt::Dynamic(&l));
    };
    hooks.onBeforeEventDispatch = [](const rt::Dynamic& session, const rt::Ref<nme::Event>& e,
                                     nme::Listener& l) -> rt::Ref<nme::Event> {
        if (auto* s = session.as<LuaSession>()) return repoint(*s, e);
        return callField(session, "onBeforeEventDispatch", rt::Dynamic(e), rt::Dynamic(&l)).ref<nme::Event>();
    };
    return true;
}();

}  // namespace

// Each function field holds the session only weakly, so the session's own fields do not keep it
// alive. Once it is gone, or an argument is not of the expected kind, a call does nothing and
// returns null.
void LuaManager::installListenerHooks(LuaSession& session) {
    rt::WeakRef<LuaSession> weak(&session);
    session.onEventAdded = rt::Dynamic(rt::makeFunction(2, [weak](rt::Args args) -> rt::Dynamic {
        auto* d = rt::arg(args, 0).as<nme::EventDispatcher>();
        auto* l = rt::arg(args, 1).as<nme::Listener>();
        if (auto s = weak.lock(); s && d && l) stamp(*s, *d, *l);
        return rt::Dynamic();
    }));
    session.onEventRemoved = rt::Dynamic(rt::makeFunction(2, [weak](rt::Args args) -> rt::Dynamic {
        auto* d = rt::arg(args, 0).as<nme::EventDispatcher>();
        if (auto s = weak.lock(); s && d) unstamp(*s, *d);
        return rt::Dynamic();
    }));
    session.onBeforeEventDispatch = rt::Dynamic(rt::makeFunction(2, [weak](rt::Args args) -> rt::Dynamic {
        auto event = rt::arg(args, 0).ref<nme::Event>();
        auto s = weak.lock();
        return s && event ? rt::Dynamic(repoint(*s, event)) : rt::Dynamic();
    }));
}

// Removing the hook under the lock means the session takes no more unhandled errors. The session
// is then cleared from the dispatchers it counted.
void LuaManager::clearLuaInstanceEvents(const rt::Ref<LuaSession>& session) {
    if (!session) return;
    {
        std::lock_guard<rt::Mutex> g(lock());
        luaInstanceUnhandledExceptions()->remove(session->onUnhandledException);
    }
    session->dispatchers.clearSession(rt::Dynamic(session));
}

}  // namespace kestrin::lua
