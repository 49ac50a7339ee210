/*
 * Keeps one listener list per event type for each dispatcher, guarded by the dispatcher's mutex,
 * and tells a process-wide list of script sessions as listeners come and go. addEventListener
 * checks its arguments, lets every session stamp the new entry, fires listeningBegan for a first
 * listener in a phase, appends it and re-sorts on a nonzero priority. dispatchToListeners walks
 * the list one index at a time, retaking the lock for each step, so handlers may add or remove
 * listeners mid-walk. removeEventListener only nulls a slot; the next walk erases it. Scripts can
 * also read or replace the whole map as a record of arrays.
 */
#include "kit/events/EventDispatcher.hpp"

#include "kit/events/IOErrorEvent.hpp"
#include "runtime/core/ClassBuilder.hpp"
#include "runtime/core/Function.hpp"
#include "runtime/core/ScriptConversion.hpp"
#include "runtime/core/Sort.hpp"

namespace nme {

namespace {

// The session list is a function-local static, read and written only under sessionsLock, never
// under a dispatcher's lock.
std::mutex sessionsLock;
std::vector<rt::Dynamic>& sessions() {
    static std::vector<rt::Dynamic> list;
    return list;
}

// Copies one slot, or null past the end, taking the lock once per index so the hooks run between
// two reads hold no lock.
rt::Dynamic sessionAt(size_t i) {
    std::lock_guard<std::mutex> g(sessionsLock);
    return i < sessions().size() ? sessions()[i] : rt::Dynamic();
}

// Looks up the named field on the session object and calls whatever it holds with the two
// arguments.
rt::Dynamic callSessionField(const rt::Dynamic& session, const char* name, const rt::Dynamic& a, const rt::Dynamic& b) {
    const rt::Dynamic args[] = {a, b};
    return rt::callFunction(rt::getField(session, rt::String(name)), rt::Args(args));
}

// The C++ hook wins when set; otherwise the session's own onEventAdded field is called with the
// dispatcher and the entry.
void notifyAdded(const rt::Dynamic& session, EventDispatcher& d, Listener& l) {
    if (auto& slot = sessionHooks().onEventAdded) slot(session, d, l);
    else callSessionField(session, "onEventAdded", rt::Dynamic(&d), rt::Dynamic(&l));
}

// The listener's marked() value names the session to tell; an entry no session marked tells
// nobody.
void notifyRemoved(EventDispatcher& d, Listener& l) {
    rt::Dynamic session = l.marked();
    if (session.isNull()) return;
    if (auto& slot = sessionHooks().onEventRemoved) slot(session, d, l);
    else callSessionField(session, "onEventRemoved", rt::Dynamic(&d), rt::Dynamic(&l));
}

// An unmarked listener gets the event unchanged, and a hook answering null also leaves the
// dispatched event in place.
rt::Ref<Event> beforeDispatch(const rt::Ref<Event>& event, Listener& l) {
    rt::Dynamic session = l.marked();
    if (session.isNull()) return event;
    rt::Ref<Event> seen;
    if (auto& slot = sessionHooks().onBeforeEventDispatch) seen = slot(session, event, l);
    else seen = callSessionField(session, "onBeforeEventDispatch", rt::Dynamic(event), rt::Dynamic(&l)).ref<Event>();
    return seen ? seen : event;
}

}  // namespace

// One process-wide set of hooks, created on first use.
SessionHooks& sessionHooks() {
    static SessionHooks hooks;
    return hooks;
}

// Goes through setNmeTarget so a dispatcher given itself as target stores null, which targetHeld
// answers with this anyway.
EventDispatcher::EventDispatcher(const rt::Ref<rt::Object>& target) { setNmeTarget(target); }
EventDispatcher::~EventDispatcher() = default;

// Hands out target_, or the dispatcher itself when none is stored.
rt::Ref<rt::Object> EventDispatcher::nmeTarget() const {
    std::lock_guard<std::mutex> g(lock_);
    return rt::Ref<rt::Object>(targetHeld());
}

void EventDispatcher::setNmeTarget(const rt::Ref<rt::Object>& target) {
    rt::Ref<rt::Object> old = target.get() == this ? nullptr : target;  // no reference to itself
    {
        std::lock_guard<std::mutex> g(lock_);
        std::swap(target_, old);
    }
    // The old target goes here, outside the lock: its release may run any destructor.
}

// The caller holds lock_ and uses the pointer only within that same hold; setNmeEventMap swaps
// map_ wholesale.
EventDispatcher::List* EventDispatcher::findList(const rt::String& type) {
    auto it = map_.find(type);
    return it == map_.end() ? nullptr : &it->second;
}

void EventDispatcher::addEventListener(const rt::String& type, const rt::Dynamic& listener, bool useCapture,
                                       int priority, bool useWeakReference) {
    // A listener under no type would never fire: the caller's mistake is named now.
    if (type.isNull())
        rt::throwError(rt::String("TypeError: addEventListener: the event type must be a string, got nil"));
    // So is one that cannot be called, as when the type and the function were swapped.
    if (!listener.as<rt::Function>())
        rt::throwError(rt::String("TypeError: addEventListener: the listener must be a function, got ") +
                       rt::describeGiven(listener));
    // The entry is built before any session sees it, so every hook is handed the same object that
    // gets listed.
    auto entry = rt::make<Listener>(listener, useCapture, priority, useWeakReference);
    // The sessions stamp the entry before it is listed: once listed, other threads read its
    // owner (the end of a session removes what it owns).
    for (size_t i = 0;; ++i) {
        // A null slot ends the walk, whether past the end or stored in the list.
        rt::Dynamic session = sessionAt(i);
        if (session.isNull()) break;
        notifyAdded(session, *this, *entry);
    }
    // Checked and fired outside the lock, so listeningBegan may call back into this dispatcher.
    if (!everListened(type, useCapture)) listeningBegan(type, useCapture);
    {
        std::lock_guard<std::mutex> g(lock_);
        // From here nmeEventMap answers with a record instead of null.
        hasMap_ = true;
        map_[type].push_back(entry);
        // Phase bits are only ever set: removing listeners leaves everListened true for good.
        phases_[type] |= useCapture ? 1 : 2;
    }
    // A priority of 0 leaves the entry where push_back put it, at the end.
    if (priority != 0) {
        std::lock_guard<std::mutex> g(lock_);
        if (List* list = findList(type)) rt::stableSort(*list, &EventDispatcher::sortEvents);
    }
}

// Three-way compare: nulls come out lower than any entry, and a dead entry ties with everything.
// Priority decides first: a 5 against a 1 returns -1. Equal priorities fall back to mID, the
// smaller returning -1: IDs 4 and 7 give -1.
int EventDispatcher::sortEvents(const rt::Ref<Listener>& a, const rt::Ref<Listener>& b) {
    if (!a) return b ? -1 : 0;
    if (!b) return 1;
    if (!a->isAlive() || !b->isAlive()) return 0;
    if (a->mPriority != b->mPriority) return a->mPriority < b->mPriority ? 1 : -1;
    return b->mID < a->mID ? 1 : a->mID == b->mID ? 0 : -1;
}

// Runs only this dispatcher's listeners; the event's phase decides which of them match.
bool EventDispatcher::dispatchEvent(const rt::Ref<Event>& event) { return dispatchToListeners(event); }

bool EventDispatcher::everListened(const rt::String& type, bool capture) const {
    std::lock_guard<std::mutex> g(lock_);
    if (!hasMap_) return false;
    auto it = phases_.find(type);
    return it != phases_.end() && (it->second & (capture ? 1 : 2));
}

// Returns false for a null event, no map or no list for the type; otherwise true, even when no
// listener matched.
bool EventDispatcher::dispatchToListeners(const rt::Ref<Event>& event) {
    if (!event) return false;
    size_t n;
    {
        std::lock_guard<std::mutex> g(lock_);
        if (!hasMap_) return false;
        // Only unset fields are filled, so an event already carrying a target keeps it.
        if (!event->target) event->target = targetHeld();
        if (!event->currentTarget) event->currentTarget = targetHeld();
        List* list = findList(event->type);
        if (!list) return false;
        n = list->size();
    }
    // A capture listener runs only in CAPTURING_PHASE. An event left at its default AT_TARGET (2)
    // gives capture false, so plain dispatches reach only non-capture listeners.
    const bool capture = event->eventPhase == Event::CAPTURING_PHASE;
    // n is refreshed only after an erasure, so listeners a handler appends lie past n and are
    // skipped unless something is erased in that walk.
    for (size_t i = 0; i < n;) {
        rt::Ref<Listener> entry, dropped;
        {
            std::lock_guard<std::mutex> g(lock_);
            List* list = findList(event->type);
            // The map was replaced mid-walk and has no list for this type any more.
            if (!list) return true;
            // A removed (nulled) slot is erased here without advancing i, so the entry that slides
            // down is not skipped; past the end, n shrinks and the loop ends.
            if (i >= list->size() || !(*list)[i]) {
                if (i < list->size()) list->erase(list->begin() + long(i));
                n = list->size();
                continue;
            }
            // A dead entry is taken out under the lock but reported below, with no lock held.
            if (!(*list)[i]->isAlive()) {
                dropped = (*list)[i];
                list->erase(list->begin() + long(i));
                n = list->size();
            } else if ((*list)[i]->mUseCapture != capture) {
                ++i;
                continue;
            } else {
                entry = (*list)[i];
            }
        }
        if (dropped) {
            notifyRemoved(*this, *dropped);
            continue;
        }
        // The Ref in entry keeps the listener alive even if a handler removes it during its own
        // call.
        entry->dispatchEvent(beforeDispatch(event, *entry));
        // Only stopImmediatePropagation ends the walk; stopPropagation alone lets the remaining
        // listeners here run.
        if (event->nmeGetIsCancelledNow()) return true;
        ++i;
    }
    return true;
}

// Nulled slots do not count, but a dead weak entry still does until a dispatch erases it.
bool EventDispatcher::hasEventListener(const rt::String& type) {
    std::lock_guard<std::mutex> g(lock_);
    if (List* list = findList(type))
        for (auto& entry : *list)
            if (entry) return true;
    return false;
}

// True whenever a list exists for the type, even one left empty or all null, since lists are never
// taken out of map_.
bool EventDispatcher::willTrigger(const rt::String& type) {
    std::lock_guard<std::mutex> g(lock_);
    return findList(type) != nullptr;
}

// Only the first matching slot is cleared, and it is nulled rather than erased, so a walk in
// progress keeps its indices.
void EventDispatcher::removeEventListener(const rt::String& type, const rt::Dynamic& listener, bool useCapture) {
    rt::Ref<Listener> found;
    {
        std::lock_guard<std::mutex> g(lock_);
        List* list = findList(type);
        if (!list) return;
        for (auto& entry : *list)
            if (entry && entry->Is(listener, useCapture)) {
                found = entry;
                entry = nullptr;
                break;
            }
    }
    // The slot is nulled first so a hook that dispatches cannot reach the removed entry.
    if (found) notifyRemoved(*this, *found);
}

// Three modes. removeFromList with no owner clears every list and tells nobody. removeFromList
// with an owner erases just that session's entries. Without removeFromList every slot is nulled,
// whoever owns it. Any owned entries are reported.
void EventDispatcher::removeAllEvents(bool removeFromList, const rt::Dynamic& owner) {
    std::vector<rt::Ref<Listener>> told;
    {
        std::lock_guard<std::mutex> g(lock_);
        if (!hasMap_) return;
        for (auto& [type, list] : map_) {
            if (removeFromList && owner.isNull()) {
                list.clear();
                continue;
            }
            for (size_t i = 0; i < list.size();) {
                auto& entry = list[i];
                bool owned = !owner.isNull() && entry && rt::equals(entry->marked(), owner);
                if (owned) told.push_back(entry);
                if (!removeFromList) entry = nullptr, ++i;
                else if (owned) list.erase(list.begin() + long(i));
                else ++i;
            }
        }
    }
    // Each entry collected above is reported after the lock is released.
    for (auto& entry : told) notifyRemoved(*this, *entry);
}

// Sends a non-bubbling, non-cancelable "complete" event through this dispatcher's listeners.
void EventDispatcher::DispatchCompleteEvent() { dispatchEvent(rt::make<Event>(rt::String("complete"))); }

// Sends a bubbling "ioError" with empty text and error ID 0.
void EventDispatcher::DispatchIOErrorEvent() {
    dispatchEvent(rt::make<IOErrorEvent>(rt::String("ioError"), true, false, rt::String(""), 0));
}

// Uses the runtime class name, so a subclass shows its own name, as in "[object EventDispatcher]".
rt::String EventDispatcher::toString() const { return rt::String("[object " + getClass()->name().str() + "]"); }

// Each array is new, but holds the entries as they stand, nulled and dead ones included.
rt::Dynamic EventDispatcher::nmeEventMap() const {
    std::lock_guard<std::mutex> g(lock_);
    if (!hasMap_) return rt::Dynamic();
    auto record = rt::make<rt::Anon>();
    for (auto& [type, list] : map_) {
        auto items = rt::make<rt::Array>();
        for (auto& entry : list) items->push(rt::Dynamic(entry));
        record->set(type, rt::Dynamic(items));
    }
    return rt::Dynamic(record);
}

// Every array and item is checked before map_ is touched, so a throw leaves the old lists in
// place. A null map empties everything and sets hasMap_ back to false.
void EventDispatcher::setNmeEventMap(const rt::Dynamic& map) {
    std::unordered_map<rt::String, List, Hash> lists;
    if (!map.isNull()) {
        const rt::Object* record = map.asObject();
        if (!record || map.as<rt::Array>())
            rt::throwError(rt::String("nmeEventMap: a record of listener arrays or null, not ") +
                           rt::describeGiven(map));
        for (const rt::String& type : record->fieldNames()) {
            const rt::Dynamic items = record->getField(type, true);
            const auto* array = items.as<rt::Array>();
            if (!array)
                rt::throwError(rt::String("nmeEventMap.") + type + ": an array of listeners, not " +
                               rt::describeGiven(items));
            List& list = lists[type];
            for (const rt::Dynamic& item : array->items()) {
                if (!item.isNull() && !item.as<Listener>())
                    rt::throwError(rt::String("nmeEventMap.") + type + ": a listener or null, not " +
                                   rt::describeGiven(item));
                list.push_back(item.ref<Listener>());
            }
        }
    }
    // Each phase a new list serves begins as it would with addEventListener.
    for (const auto& [type, list] : lists)
        for (const auto& entry : list)
            if (entry && !everListened(type, entry->mUseCapture)) listeningBegan(type, entry->mUseCapture);
    // Declared before the guard, so it is destroyed after the lock is released, and the old
    // entries are freed with no lock held.
    std::unordered_map<rt::String, List, Hash> gone;  // released outside the lock
    std::lock_guard<std::mutex> g(lock_);
    gone.swap(map_);
    map_.swap(lists);
    hasMap_ = !map.isNull();
    for (const auto& [type, list] : map_)
        for (const auto& entry : list)
            if (entry) phases_[type] |= entry->mUseCapture ? 1 : 2;
}

// A copy taken under the lock, so the caller may iterate it freely.
std::vector<rt::Dynamic> EventDispatcher::onInstanceAddedList() {
    std::lock_guard<std::mutex> g(sessionsLock);
    return sessions();
}

void EventDispatcher::setOnInstanceAddedList(std::vector<rt::Dynamic> list) {
    std::lock_guard<std::mutex> g(sessionsLock);
    sessions() = std::move(list);
}

// Duplicates are kept, and removeInstance takes out only the first equal one.
void EventDispatcher::addInstance(const rt::Dynamic& session) {
    std::lock_guard<std::mutex> g(sessionsLock);
    sessions().push_back(session);
}

bool EventDispatcher::removeInstance(const rt::Dynamic& session) {
    std::lock_guard<std::mutex> g(sessionsLock);
    auto& list = sessions();
    for (auto it = list.begin(); it != list.end(); ++it)
        if (rt::equals(*it, session)) {
            list.erase(it);
            return true;
        }
    return false;
}

// The wrapper ignores an argument that is not an Event. The returned function is the value
// removeEventListener needs to match.
rt::Ref<rt::Function> listen(EventDispatcher& target, const rt::String& type, std::function<void(Event&)> handler,
                             bool useCapture, int priority) {
    auto fn = rt::makeFunction(1, [handler = std::move(handler)](rt::Args args) -> rt::Dynamic {
        if (auto* e = rt::arg(args, 0).as<Event>()) handler(*e);
        return rt::Dynamic();
    });
    target.addEventListener(type, rt::Dynamic(fn), useCapture, priority);
    return fn;
}

// Registered once, on first call.
rt::Class* IEventDispatcher::staticClass() {
    static rt::Class* c = rt::registerInterface("nme.events.IEventDispatcher");
    return c;
}

RT_REGISTER(EventDispatcher, "nme.events.EventDispatcher", [](rt::ClassBuilder<EventDispatcher>& b) {
    // Its lists and target are read and changed under its lock.
    b.threadUse(rt::ThreadUse::AnyThread);
    b.implements(IEventDispatcher::staticClass())
        .constructor<rt::Ref<rt::Object>>("target")
        .method<&EventDispatcher::addEventListener>(
            "addEventListener(type, listener, useCapture, priority, useWeakReference)")
        .method<&EventDispatcher::dispatchEvent>("dispatchEvent(event)")
        .method<&EventDispatcher::hasEventListener>("hasEventListener(type)")
        .method<&EventDispatcher::removeEventListener>("removeEventListener(type, listener, useCapture)")
        .method<&EventDispatcher::willTrigger>("willTrigger(type)")
        .method<&EventDispatcher::removeAllEvents>("removeAllEvents(removeFromList, owner)")
        .method<&EventDispatcher::DispatchCompleteEvent>("DispatchCompleteEvent")
        .method<&EventDispatcher::DispatchIOErrorEvent>("DispatchIOErrorEvent")
        .method("toString(): String", 0, [](EventDispatcher& d, rt::Args) -> rt::Dynamic { return d.toString(); })
        .property(
            "nmeTarget", [](EventDispatcher& d) { return rt::Dynamic(d.nmeTarget()); },
            [](EventDispatcher& d, const rt::Dynamic& v) { d.setNmeTarget(rt::Ref<rt::Object>(v.asObject())); })
        .property(
            "nmeEventMap", [](EventDispatcher& d) { return d.nmeEventMap(); },
            [](EventDispatcher& d, const rt::Dynamic& v) { d.setNmeEventMap(v); })
        .staticMethod<&EventDispatcher::sortEvents>("sortEvents(a, b)")
        .staticMethod("get_onInstanceAddedList(): Array<Dynamic>", 0,
                      [](rt::Args) -> rt::Dynamic { return rt::toDynamic(EventDispatcher::onInstanceAddedList()); })
        .staticMethod(
            "set_onInstanceAddedList(value: Array<Dynamic>): Array<Dynamic>", 1, [](rt::Args a) -> rt::Dynamic {
                // Returns the argument as given, not the converted copy.
                EventDispatcher::setOnInstanceAddedList(rt::fromDynamic<std::vector<rt::Dynamic>>(rt::arg(a, 0)));
                return rt::arg(a, 0);
            });
});

}  // namespace nme
