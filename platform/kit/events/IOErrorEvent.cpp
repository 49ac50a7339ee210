/*
 * Builds I/O error events on the ErrorEvent base, clones them with text and errorID, and registers
 * them for scripts, bubbling on by default.
 */
#include "kit/events/IOErrorEvent.hpp"

#include "runtime/core/ClassBuilder.hpp"

namespace nme {

IOErrorEvent::IOErrorEvent(rt::String type_, bool bubbles_, bool cancelable_, rt::String text_, int errorID_)
    : ErrorEvent(std::move(type_), bubbles_, cancelable_, text_, errorID_) {}

// The text and error ID come from the base's fields.
rt::Ref<Event> IOErrorEvent::clone() const {
    auto e = rt::make<IOErrorEvent>(type, bubbles, cancelable, text, errorID);
    return e;
}

rt::String IOErrorEvent::toString() const { return rt::String(describe("IOErrorEvent") + "]"); }

RT_REGISTER(IOErrorEvent, "nme.events.IOErrorEvent", [](rt::ClassBuilder<IOErrorEvent>& b) {
    b.extends<ErrorEvent>()
        .constructor<rt::String, bool, bool, rt::String, int>("type, bubbles, cancelable, text, errorID",
                                                              rt::defaults(true, false, rt::String(""), 0))
        .constant("IO_ERROR", "ioError");
});

}  // namespace nme
