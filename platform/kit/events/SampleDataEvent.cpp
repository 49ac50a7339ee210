/*
 * Builds, copies and registers the sample data event, which carries a double position and a
 * Dynamic data value.
 */
#include "kit/events/SampleDataEvent.hpp"

#include "runtime/core/ClassBuilder.hpp"

namespace nme {

SampleDataEvent::SampleDataEvent(rt::String type_, bool bubbles_, bool cancelable_, double position_, rt::Dynamic data_)
    : Event(std::move(type_), bubbles_, cancelable_), position(position_), data(std::move(data_)) {}

// The clone is made from the same position and data value as the original.
rt::Ref<Event> SampleDataEvent::clone() const {
    auto e = rt::make<SampleDataEvent>(type, bubbles, cancelable, position, data);
    return e;
}

rt::String SampleDataEvent::toString() const { return rt::String(describe("SampleDataEvent") + "]"); }

// data is registered with rt::nullable and defaults to a null Dynamic, so a script may create the
// event giving only its type.
RT_REGISTER(SampleDataEvent, "nme.events.SampleDataEvent", [](rt::ClassBuilder<SampleDataEvent>& b) {
    b.extends<Event>()
        .constructor<rt::String, bool, bool, double, rt::Dynamic>("type, bubbles, cancelable, position, data",
                                                                  rt::defaults(false, false, 0.0, rt::Dynamic()))
        .field<&SampleDataEvent::position>("position")
        .field<&SampleDataEvent::data>("data", rt::nullable)
        .constant("SAMPLE_DATA", "sampleData");
});

}  // namespace nme
