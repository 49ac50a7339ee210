#pragma once
// Sent by an animator when it starts, stops or finishes a cycle.
#include "kit/events/Event.hpp"

namespace away3d {

class AnimatorBase;

class AnimatorEvent : public nme::Event {
    RT_CLASS(AnimatorEvent)
public:
    static constexpr const char* START = "start";
    static constexpr const char* STOP = "stop";
    static constexpr const char* CYCLE_COMPLETE = "cycle_complete";

    AnimatorEvent(rt::String type, AnimatorBase* animator);
    rt::Ref<AnimatorBase> animator;
    ~AnimatorEvent() override;
    rt::Ref<nme::Event> clone() const override;
};

}  // namespace away3d
