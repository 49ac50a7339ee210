/*
 * Builds, copies and registers the net status event, whose only field of its own is info, a
 * Dynamic value.
 */
#include "kit/events/NetStatusEvent.hpp"

#include "runtime/core/ClassBuilder.hpp"

namespace nme {

NetStatusEvent::NetStatusEvent(rt::String type_, bool bubbles_, bool cancelable_, rt::Dynamic info_)
    : Event(std::move(type_), bubbles_, cancelable_), info(std::move(info_)) {}

// The clone is built from the same type, flags and info as the original.
rt::Ref<Event> NetStatusEvent::clone() const {
    auto e = rt::make<NetStatusEvent>(type, bubbles, cancelable, info);
    return e;
}

rt::String NetStatusEvent::toString() const { return rt::String(describe("NetStatusEvent") + "]"); }

// A script may give only type; info then defaults to a null Dynamic, even though the field is not
// marked nullable.
RT_REGISTER(NetStatusEvent, "nme.events.NetStatusEvent", [](rt::ClassBuilder<NetStatusEvent>& b) {
    b.extends<Event>()
        .constructor<rt::String, bool, bool, rt::Dynamic>("type, bubbles, cancelable, info",
                                                          rt::defaults(false, false, rt::Dynamic()))
        .field<&NetStatusEvent::info>("info")
        .constant("NET_STATUS", "netStatus");
});

}  // namespace nme
