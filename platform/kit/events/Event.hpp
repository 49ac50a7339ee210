#pragma once
// The base of every event the kit sends: a type, two flags, the target it travels to and the
// phase of its walk through the display list.
#include "runtime/core/Class.hpp"

namespace nme {

class Event : public rt::Object {
    RT_CLASS(Event)
public:
    enum Phase { CAPTURING_PHASE = 1, AT_TARGET = 2, BUBBLING_PHASE = 3 };

    explicit Event(rt::String type, bool bubbles = false, bool cancelable = false);

    rt::String type;
    bool bubbles;
    bool cancelable;
    rt::Ref<rt::Object> target;
    rt::Ref<rt::Object> currentTarget;
    int eventPhase = AT_TARGET;

    void stopPropagation() { cancelled_ = true; }
    void stopImmediatePropagation() {
        cancelled_ = true;
        cancelledNow_ = true;
    }
    void preventDefault() {
        if (cancelable) defaultPrevented_ = true;
    }
    bool isDefaultPrevented() const { return defaultPrevented_; }
    bool nmeGetIsCancelled() const { return cancelled_; }
    bool nmeGetIsCancelledNow() const { return cancelledNow_; }

    // A fresh event of the same kind and fields, not yet sent.
    virtual rt::Ref<Event> clone() const;
    rt::String toString() const override;

protected:
    // "[Name type=... bubbles=... cancelable=...", the caller adds its own fields and "]".
    std::string describe(const char* className) const;

private:
    bool cancelled_ = false;
    bool cancelledNow_ = false;
    bool defaultPrevented_ = false;
};

}  // namespace nme
