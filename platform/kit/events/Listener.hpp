#pragma once
// One entry of a dispatcher's list for an event type: the handler (held strongly or weakly),
// its priority and phase, and the session that owns it.
#include <atomic>
#include <mutex>

#include "runtime/core/Function.hpp"

namespace nme {

class Event;

// Holds a value strongly, or weakly when asked; get() gives null once a weakly held value died.
class WeakRef {
public:
    WeakRef() = default;
    WeakRef(const rt::Dynamic& value, bool weak);
    rt::Dynamic get() const;

private:
    rt::Dynamic strong_;
    rt::WeakRef<rt::Object> weak_;
    bool isWeak_ = false;
};

class Listener : public rt::Object {
    RT_CLASS(Listener)
public:
    Listener(const rt::Dynamic& listener, bool useCapture, int priority, bool useWeakReference);

    // Scripts write them by name while another thread dispatches or sorts the list.
    std::atomic<int> mID;
    WeakRef mListner;
    std::atomic<int> mPriority;
    std::atomic<bool> mUseCapture;
    // The owning session. Scripts may rewrite it on one thread while another dispatches, which
    // reads it: both go through the entry's lock.
    rt::Dynamic marked() const;
    void setMarked(rt::Dynamic session);

    // Calls the handler with the event while it is still held.
    void dispatchEvent(const rt::Ref<Event>& event);
    // Whether this entry stands for the given handler and phase.
    bool Is(const rt::Dynamic& listener, bool useCapture) const;
    bool isAlive() const { return !mListner.get().isNull(); }

    // The next listener's number; bumped atomically.
    static int sIDs;

private:
    mutable std::mutex lock_;  // leaf lock
    rt::Dynamic marked_;
};

}  // namespace nme
