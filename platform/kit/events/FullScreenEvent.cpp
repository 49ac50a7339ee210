/*
 * Builds full-screen events on the ActivityEvent base, copies them through clone, and registers a
 * script constructor in which every argument but type defaults to false.
 */
#include "kit/events/FullScreenEvent.hpp"

#include "runtime/core/ClassBuilder.hpp"

namespace nme {

// The base class always receives false as its fourth argument.
FullScreenEvent::FullScreenEvent(rt::String type_, bool bubbles_, bool cancelable_, bool fullScreen_)
    : ActivityEvent(std::move(type_), bubbles_, cancelable_, false), fullScreen(fullScreen_) {}

// Rebuilt through the constructor, so the base's fourth argument is false again.
rt::Ref<Event> FullScreenEvent::clone() const {
    auto e = rt::make<FullScreenEvent>(type, bubbles, cancelable, fullScreen);
    return e;
}

rt::String FullScreenEvent::toString() const { return rt::String(describe("FullScreenEvent") + "]"); }

RT_REGISTER(FullScreenEvent, "nme.events.FullScreenEvent", [](rt::ClassBuilder<FullScreenEvent>& b) {
    b.extends<ActivityEvent>()
        .constructor<rt::String, bool, bool, bool>("type, bubbles, cancelable, fullScreen",
                                                   rt::defaults(false, false, false))
        .field<&FullScreenEvent::fullScreen>("fullScreen")
        .constant("FULL_SCREEN", "fullScreen");
});

}  // namespace nme
