/*
 * Builds, copies and registers the text event, which carries one string, text.
 */
#include "kit/events/TextEvent.hpp"

#include "runtime/core/ClassBuilder.hpp"

namespace nme {

TextEvent::TextEvent(rt::String type_, bool bubbles_, bool cancelable_, rt::String text_)
    : Event(std::move(type_), bubbles_, cancelable_), text(std::move(text_)) {}

rt::Ref<Event> TextEvent::clone() const {
    auto e = rt::make<TextEvent>(type, bubbles, cancelable, text);
    return e;
}

rt::String TextEvent::toString() const { return rt::String(describe("TextEvent") + "]"); }

// text defaults to an empty string and is registered with rt::nullable. The LINK and TEXT_INPUT
// type names share this one class.
RT_REGISTER(TextEvent, "nme.events.TextEvent", [](rt::ClassBuilder<TextEvent>& b) {
    b.extends<Event>()
        .constructor<rt::String, bool, bool, rt::String>("type, bubbles, cancelable, text",
                                                         rt::defaults(false, false, rt::String("")))
        .field<&TextEvent::text>("text", rt::nullable)
        .constant("LINK", "link")
        .constant("TEXT_INPUT", "textInput");
});

}  // namespace nme
