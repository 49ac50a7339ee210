#include "kit/events/TextEvent.hpp"

#include "kit/events/EventArgs.hpp"
#include "runtime/core/ClassBuilder.hpp"

namespace nme {

TextEvent::TextEvent(rt::String type_, bool bubbles_, bool cancelable_, rt::String text_)
    : Event(std::move(type_), bubbles_, cancelable_), text(std::move(text_)) {}

rt::Ref<Event> TextEvent::clone() const {
    auto e = rt::make<TextEvent>(type, bubbles, cancelable, text);
    return e;
}

rt::String TextEvent::toString() const { return rt::String(describe("TextEvent") + "]"); }

RT_REGISTER(TextEvent, "nme.events.TextEvent", [](rt::ClassBuilder<TextEvent>& b) {
    b.extends<Event>()
        .constructor(
            "type: String, bubbles: Bool = false, cancelable: Bool = false, "
            "text: String = \"\"",
            [](rt::Args a) -> rt::Dynamic {
                return rt::Dynamic(rt::make<TextEvent>(argOr<rt::String>(a, 0, rt::String()), argOr<bool>(a, 1, false),
                                                       argOr<bool>(a, 2, false),
                                                       argOr<rt::String>(a, 3, rt::String(""))));
            })
        .field<&TextEvent::text>("text", rt::nullable)
        .constant("LINK", "link")
        .constant("TEXT_INPUT", "textInput");
});

}  // namespace nme
