/*
 * Builds, copies and registers the progress event, whose bytesLoaded and bytesTotal are plain ints
 * passed through unchanged.
 */
#include "kit/events/ProgressEvent.hpp"

#include "runtime/core/ClassBuilder.hpp"

namespace nme {

ProgressEvent::ProgressEvent(rt::String type_, bool bubbles_, bool cancelable_, int bytesLoaded_, int bytesTotal_)
    : Event(std::move(type_), bubbles_, cancelable_), bytesLoaded(bytesLoaded_), bytesTotal(bytesTotal_) {}

// The clone is rebuilt from the constructor's five values, so both counts carry over.
rt::Ref<Event> ProgressEvent::clone() const {
    auto e = rt::make<ProgressEvent>(type, bubbles, cancelable, bytesLoaded, bytesTotal);
    return e;
}

rt::String ProgressEvent::toString() const { return rt::String(describe("ProgressEvent") + "]"); }

// One class serves two type names, PROGRESS and SOCKET_DATA. When omitted, both counts default to
// 0 and both flags to false.
RT_REGISTER(ProgressEvent, "nme.events.ProgressEvent", [](rt::ClassBuilder<ProgressEvent>& b) {
    b.extends<Event>()
        .constructor<rt::String, bool, bool, int, int>("type, bubbles, cancelable, bytesLoaded, bytesTotal",
                                                       rt::defaults(false, false, 0, 0))
        .field<&ProgressEvent::bytesLoaded>("bytesLoaded")
        .field<&ProgressEvent::bytesTotal>("bytesTotal")
        .constant("PROGRESS", "progress")
        .constant("SOCKET_DATA", "socketData");
});

}  // namespace nme
