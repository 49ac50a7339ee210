/*
 * Builds HTTP status events, copies them in clone, and registers them for scripts. The response
 * URL and headers are not constructor arguments; they are set as fields afterwards.
 */
#include "kit/events/HTTPStatusEvent.hpp"

#include "runtime/core/ClassBuilder.hpp"

namespace nme {

HTTPStatusEvent::HTTPStatusEvent(rt::String type_, bool bubbles_, bool cancelable_, int status_)
    : Event(std::move(type_), bubbles_, cancelable_), status(status_) {}

// The two fields the constructor does not take are copied by hand, or the clone would lose them.
rt::Ref<Event> HTTPStatusEvent::clone() const {
    auto e = rt::make<HTTPStatusEvent>(type, bubbles, cancelable, status);
    e->responseURL = responseURL;
    e->responseHeaders = responseHeaders;
    return e;
}

rt::String HTTPStatusEvent::toString() const { return rt::String(describe("HTTPStatusEvent") + "]"); }

// responseHeaders may be set to null from scripts.
RT_REGISTER(HTTPStatusEvent, "nme.events.HTTPStatusEvent", [](rt::ClassBuilder<HTTPStatusEvent>& b) {
    b.extends<Event>()
        .constructor<rt::String, bool, bool, int>("type, bubbles, cancelable, status", rt::defaults(false, false, 0))
        .field<&HTTPStatusEvent::status>("status")
        .field<&HTTPStatusEvent::responseURL>("responseURL")
        .field<&HTTPStatusEvent::responseHeaders>("responseHeaders", rt::nullable)
        .constant("HTTP_STATUS", "httpStatus");
});

}  // namespace nme
