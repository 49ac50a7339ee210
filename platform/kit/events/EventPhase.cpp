// nme.events.EventPhase: the phases of an event's walk through the display list.
#include "kit/events/Event.hpp"
#include "runtime/core/ClassBuilder.hpp"

namespace nme {

class EventPhase : public rt::Object {
    RT_CLASS(EventPhase)
};

RT_REGISTER(EventPhase, "nme.events.EventPhase", [](rt::ClassBuilder<EventPhase>& b) {
    b.constant("CAPTURING_PHASE", int(Event::CAPTURING_PHASE))
        .constant("AT_TARGET", int(Event::AT_TARGET))
        .constant("BUBBLING_PHASE", int(Event::BUBBLING_PHASE));
});

}  // namespace nme
