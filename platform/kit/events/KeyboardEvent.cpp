/*
 * Builds keyboard events from a character code, a key code, a location and five modifier flags,
 * copies all of them in clone, and registers the class for scripts. Every script default is false
 * or 0, bubbling included.
 */
#include "kit/events/KeyboardEvent.hpp"

#include "runtime/core/ClassBuilder.hpp"

namespace nme {

// Each argument lands in its field unchanged; nothing is checked or derived.
KeyboardEvent::KeyboardEvent(rt::String type_, bool bubbles_, bool cancelable_, int charCode_, int keyCode_,
                             int keyLocation_, bool ctrlKey_, bool altKey_, bool shiftKey_, bool controlKey_,
                             bool commandKey_)
    : Event(std::move(type_), bubbles_, cancelable_),
      charCode(charCode_),
      keyCode(keyCode_),
      keyLocation(keyLocation_),
      ctrlKey(ctrlKey_),
      altKey(altKey_),
      shiftKey(shiftKey_),
      controlKey(controlKey_),
      commandKey(commandKey_) {}

// Passes all eleven values to the constructor, so the copy starts with fresh flags, target and
// phase.
rt::Ref<Event> KeyboardEvent::clone() const {
    auto e = rt::make<KeyboardEvent>(type, bubbles, cancelable, charCode, keyCode, keyLocation, ctrlKey, altKey,
                                     shiftKey, controlKey, commandKey);
    return e;
}

// The text shows only the base fields; the key fields are not included.
rt::String KeyboardEvent::toString() const { return rt::String(describe("KeyboardEvent") + "]"); }

// Only type is required from scripts. The remaining ten arguments default in order, so a call with
// "keyDown" alone gives charCode, keyCode and keyLocation 0 and every flag false.
RT_REGISTER(KeyboardEvent, "nme.events.KeyboardEvent", [](rt::ClassBuilder<KeyboardEvent>& b) {
    b.extends<Event>()
        .constructor<rt::String, bool, bool, int, int, int, bool, bool, bool, bool, bool>(
            "type, bubbles, cancelable, charCode, keyCode, keyLocation, ctrlKey, altKey, shiftKey, controlKey, "
            "commandKey",
            rt::defaults(false, false, 0, 0, 0, false, false, false, false, false))
        .field<&KeyboardEvent::charCode>("charCode")
        .field<&KeyboardEvent::keyCode>("keyCode")
        .field<&KeyboardEvent::keyLocation>("keyLocation")
        .field<&KeyboardEvent::ctrlKey>("ctrlKey")
        .field<&KeyboardEvent::altKey>("altKey")
        .field<&KeyboardEvent::shiftKey>("shiftKey")
        .field<&KeyboardEvent::controlKey>("controlKey")
        .field<&KeyboardEvent::commandKey>("commandKey")
        .constant("KEY_DOWN", "keyDown")
        .constant("KEY_UP", "keyUp");
});

}  // namespace nme
