#include "kit/events/KeyboardEvent.hpp"

#include "kit/events/EventArgs.hpp"
#include "runtime/core/ClassBuilder.hpp"

namespace nme {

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

rt::Ref<Event> KeyboardEvent::clone() const {
    auto e = rt::make<KeyboardEvent>(type, bubbles, cancelable, charCode, keyCode, keyLocation, ctrlKey, altKey,
                                     shiftKey, controlKey, commandKey);
    return e;
}

rt::String KeyboardEvent::toString() const { return rt::String(describe("KeyboardEvent") + "]"); }

RT_REGISTER(KeyboardEvent, "nme.events.KeyboardEvent", [](rt::ClassBuilder<KeyboardEvent>& b) {
    b.extends<Event>()
        .constructor(
            "type: String, bubbles: Bool = false, cancelable: Bool = false, charCode: Int = 0, keyCode: Int = 0, "
            "keyLocation: Int = 0, ctrlKey: Bool = false, altKey: Bool = false, shiftKey: Bool = false, "
            "controlKey: Bool = false, commandKey: Bool = false",
            [](rt::Args a) -> rt::Dynamic {
                return rt::Dynamic(rt::make<KeyboardEvent>(
                    argOr<rt::String>(a, 0, rt::String()), argOr<bool>(a, 1, false), argOr<bool>(a, 2, false),
                    argOr<int>(a, 3, 0), argOr<int>(a, 4, 0), argOr<int>(a, 5, 0), argOr<bool>(a, 6, false),
                    argOr<bool>(a, 7, false), argOr<bool>(a, 8, false), argOr<bool>(a, 9, false),
                    argOr<bool>(a, 10, false)));
            })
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
