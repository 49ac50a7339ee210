#pragma once
// Listener lists per event type with priorities, capture and weak handlers, and the hooks
// through which script sessions own the listeners added on their threads.
#include <functional>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "kit/events/Event.hpp"
#include "kit/events/Listener.hpp"

namespace nme {

class EventDispatcher;

// The session hooks. A slot left empty falls back to the session's own field of that name,
// called as a function. Slots are set once, at load time, by whoever makes sessions.
struct SessionHooks {
    std::function<void(const rt::Dynamic& session, EventDispatcher&, Listener&)> onEventAdded;
    std::function<void(const rt::Dynamic& session, EventDispatcher&, Listener&)> onEventRemoved;
    // The event handed to the listener; null means the dispatched one.
    std::function<rt::Ref<Event>(const rt::Dynamic& session, const rt::Ref<Event>&, Listener&)> onBeforeEventDispatch;
};
SessionHooks& sessionHooks();

class IEventDispatcher {
public:
    static rt::Class* staticClass();
};

class EventDispatcher : public rt::Object {
    RT_CLASS(EventDispatcher)
public:
    explicit EventDispatcher(const rt::Ref<rt::Object>& target = nullptr);
    ~EventDispatcher() override;

    virtual void addEventListener(const rt::String& type, const rt::Dynamic& listener, bool useCapture = false,
                                  int priority = 0, bool useWeakReference = false);
    virtual bool dispatchEvent(const rt::Ref<Event>& event);
    virtual bool hasEventListener(const rt::String& type);
    virtual void removeEventListener(const rt::String& type, const rt::Dynamic& listener, bool useCapture = false);
    virtual bool willTrigger(const rt::String& type);

    void removeAllEvents(bool removeFromList, const rt::Dynamic& owner);
    void DispatchCompleteEvent();
    void DispatchIOErrorEvent();
    rt::String toString() const override;

    // The object written into an event's unset target fields. A script may change it on one
    // thread while another dispatches: it is read and written under the lists' lock.
    rt::Ref<rt::Object> nmeTarget() const;
    void setNmeTarget(const rt::Ref<rt::Object>& target);

    // The listener lists as a record of arrays (null before the first listener).
    rt::Dynamic nmeEventMap() const;
    // Replaces every list with those of such a record (null: no map). The entries keep their
    // owners; nobody is told of the listeners that leave.
    void setNmeEventMap(const rt::Dynamic& map);

    static int sortEvents(const rt::Ref<Listener>& a, const rt::Ref<Listener>& b);

    // Whether a listener for the type was ever added in that phase (capture or not): once true,
    // true for good, so callers may remember the answer until listeningBegan says otherwise.
    bool everListened(const rt::String& type, bool capture) const;

    // The live sessions told of every added listener.
    static std::vector<rt::Dynamic> onInstanceAddedList();
    static void setOnInstanceAddedList(std::vector<rt::Dynamic> sessions);
    static void addInstance(const rt::Dynamic& session);
    static bool removeInstance(const rt::Dynamic& session);

protected:
    // The per-dispatcher walk over the type's listeners; no display-list phases.
    bool dispatchToListeners(const rt::Ref<Event>& event);
    // Called, with no lock held, before the first listener for the type in that phase is listed.
    virtual void listeningBegan(const rt::String&, bool) {}

private:
    using List = std::vector<rt::Ref<Listener>>;
    struct Hash {
        size_t operator()(const rt::String& s) const { return std::hash<std::string_view>()(s.view()); }
    };
    List* findList(const rt::String& type);
    rt::Object* targetHeld() const { return target_ ? target_.get() : const_cast<EventDispatcher*>(this); }

    rt::Ref<rt::Object> target_;
    bool hasMap_ = false;
    std::unordered_map<rt::String, List, Hash> map_;
    std::unordered_map<rt::String, uint8_t, Hash> phases_;  // bit 1: capture, bit 2: the others
    mutable std::mutex lock_;  // leaf lock: never held while a handler or hook runs
};

// C++ convenience: adds a handler written in C++ and returns the function value, for removal.
rt::Ref<rt::Function> listen(EventDispatcher& target, const rt::String& type, std::function<void(Event&)> handler,
                             bool useCapture = false, int priority = 0);

}  // namespace nme
