#include "kit/events/Listener.hpp"

#include <atomic>

#include "kit/events/Event.hpp"
#include "runtime/core/Blocking.hpp"
#include "runtime/core/ClassBuilder.hpp"
#include "runtime/core/Error.hpp"
#include "runtime/core/Function.hpp"

namespace nme {

int Listener::sIDs = 1;

namespace {

// A weak hold only means something for values whose life is the handler's own: host closures
// and methods bound to host objects. A stand-in for a script function is made afresh at every
// crossing and says nothing about the script function's life; held weakly it would vanish at
// once and the listener would never be called, so it is held strongly (the session's end
// removes it).
bool canHoldWeakly(const rt::Dynamic& value) {
    rt::Object* o = value.asObject();
    if (!o) return false;
    if (!dynamic_cast<rt::Function*>(o)) return true;
    return dynamic_cast<rt::NativeFunction*>(o) || dynamic_cast<rt::BoundMethod*>(o);
}

}  // namespace

WeakRef::WeakRef(const rt::Dynamic& value, bool weak) : isWeak_(weak && canHoldWeakly(value)) {
    if (isWeak_) weak_ = rt::WeakRef<rt::Object>(value.asObject());
    else strong_ = value;
}

rt::Dynamic WeakRef::get() const {
    if (!isWeak_) return strong_;
    return rt::Dynamic(weak_.lock());
}

Listener::Listener(const rt::Dynamic& listener, bool useCapture, int priority, bool useWeakReference)
    : mID(std::atomic_ref<int>(sIDs).fetch_add(1)),
      mListner(listener, useWeakReference),
      mPriority(priority),
      mUseCapture(useCapture) {}

void Listener::dispatchEvent(const rt::Ref<Event>& event) {
    rt::Dynamic fn = mListner.get();
    if (fn.isNull()) return;
    const rt::Dynamic args[] = {rt::Dynamic(event)};
    try {
        rt::callFunction(fn, rt::Args(args));
    } catch (...) {
        // A script's call that dispatched gets the error back, where a pcall can take it. Out of
        // the main loop or a teardown nothing could: the owning session reports it, as it
        // reports a Lua listener's (its onError), and the dispatch goes on.
        const rt::Dynamic owner = marked();
        if (owner.isNull() || rt::HeldForBlocking::anyHeld()) throw;
        const rt::Dynamic report = rt::getField(owner, rt::String("onError"));
        if (!report.as<rt::Function>()) throw;
        const rt::Dynamic reported[] = {rt::Dynamic(rt::describeCurrentException()), rt::Dynamic()};
        rt::callFunction(report, rt::Args(reported));
    }
}

rt::Dynamic Listener::marked() const {
    std::lock_guard<std::mutex> g(lock_);
    return marked_;
}

void Listener::setMarked(rt::Dynamic session) {
    {
        std::lock_guard<std::mutex> g(lock_);
        std::swap(marked_, session);
    }
    // The old owner goes here, outside the lock: its release may run any destructor.
}

bool Listener::Is(const rt::Dynamic& listener, bool useCapture) const {
    rt::Dynamic fn = mListner.get();
    return !fn.isNull() && rt::equals(fn, listener) && mUseCapture == useCapture;
}

RT_REGISTER(Listener, "nme.events.Listener", [](rt::ClassBuilder<Listener>& b) {
    // Its handler is read and changed under its lock.
    b.threadUse(rt::ThreadUse::AnyThread);
    b.constructor<rt::Dynamic, bool, int, bool>("listener, useCapture, priority, useWeakReference")
        .field<&Listener::mID>("mID")
        .property("mListner", [](Listener& l) { return l.mListner.get(); })
        .field<&Listener::mPriority>("mPriority")
        .field<&Listener::mUseCapture>("mUseCapture")
        .property<&Listener::marked, &Listener::setMarked>("marked")
        .method<&Listener::dispatchEvent>("dispatchEvent(event)")
        .method<&Listener::Is>("Is(listener, useCapture)")
        .staticVar<&Listener::sIDs>("sIDs");
});

}  // namespace nme
