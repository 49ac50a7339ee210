#include "kit/events/NetStatusEvent.hpp"

#include "kit/events/EventArgs.hpp"
#include "runtime/core/ClassBuilder.hpp"

namespace nme {

NetStatusEvent::NetStatusEvent(rt::String type_, bool bubbles_, bool cancelable_, rt::Dynamic info_)
    : Event(std::move(type_), bubbles_, cancelable_), info(std::move(info_)) {}

rt::Ref<Event> NetStatusEvent::clone() const {
    auto e = rt::make<NetStatusEvent>(type, bubbles, cancelable, info);
    return e;
}

rt::String NetStatusEvent::toString() const { return rt::String(describe("NetStatusEvent") + "]"); }

RT_REGISTER(NetStatusEvent, "nme.events.NetStatusEvent", [](rt::ClassBuilder<NetStatusEvent>& b) {
    b.extends<Event>()
        .constructor(
            "type: String, bubbles: Bool = false, cancelable: Bool = false, "
            "info: Dynamic = nil",
            [](rt::Args a) -> rt::Dynamic {
                return rt::Dynamic(rt::make<NetStatusEvent>(argOr<rt::String>(a, 0, rt::String()),
                                                            argOr<bool>(a, 1, false), argOr<bool>(a, 2, false),
                                                            argOr<rt::Dynamic>(a, 3, rt::Dynamic())));
            })
        .field<&NetStatusEvent::info>("info")
        .constant("NET_STATUS", "netStatus");
});

}  // namespace nme
