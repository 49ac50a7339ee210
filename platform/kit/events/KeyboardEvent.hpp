#pragma once
// A key pressed or released: the character, the key code, where the key sits and the modifiers.
#include "kit/events/Event.hpp"

namespace nme {

class KeyboardEvent : public Event {
    RT_CLASS(KeyboardEvent)
public:
    explicit KeyboardEvent(rt::String type, bool bubbles = false, bool cancelable = false, int charCode = 0,
                           int keyCode = 0, int keyLocation = 0, bool ctrlKey = false, bool altKey = false,
                           bool shiftKey = false, bool controlKey = false, bool commandKey = false);

    int charCode;
    int keyCode;
    int keyLocation;
    bool ctrlKey;
    bool altKey;
    bool shiftKey;
    bool controlKey;
    bool commandKey;

    rt::Ref<Event> clone() const override;
    rt::String toString() const override;
};

}  // namespace nme
