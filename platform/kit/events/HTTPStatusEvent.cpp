#include "kit/events/HTTPStatusEvent.hpp"

#include "kit/events/EventArgs.hpp"
#include "runtime/core/ClassBuilder.hpp"

namespace nme {

HTTPStatusEvent::HTTPStatusEvent(rt::String type_, bool bubbles_, bool cancelable_, int status_)
    : Event(std::move(type_), bubbles_, cancelable_), status(status_) {}

rt::Ref<Event> HTTPStatusEvent::clone() const {
    auto e = rt::make<HTTPStatusEvent>(type, bubbles, cancelable, status);
    e->responseURL = responseURL;
    e->responseHeaders = responseHeaders;
    return e;
}

rt::String HTTPStatusEvent::toString() const { return rt::String(describe("HTTPStatusEvent") + "]"); }

RT_REGISTER(HTTPStatusEvent, "nme.events.HTTPStatusEvent", [](rt::ClassBuilder<HTTPStatusEvent>& b) {
    b.extends<Event>()
        .constructor("type: String, bubbles: Bool = false, cancelable: Bool = false, status: Int = 0",
                     [](rt::Args a) -> rt::Dynamic {
                         return rt::Dynamic(rt::make<HTTPStatusEvent>(argOr<rt::String>(a, 0, rt::String()),
                                                                      argOr<bool>(a, 1, false),
                                                                      argOr<bool>(a, 2, false), argOr<int>(a, 3, 0)));
                     })
        .field<&HTTPStatusEvent::status>("status")
        .field<&HTTPStatusEvent::responseURL>("responseURL")
        .field<&HTTPStatusEvent::responseHeaders>("responseHeaders", rt::nullable)
        .constant("HTTP_STATUS", "httpStatus");
});

}  // namespace nme
