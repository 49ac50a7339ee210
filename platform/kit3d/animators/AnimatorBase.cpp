/*
 * Implements the play state and clock that animators share. start and stop flip the playing flag
 * and announce real changes with an event. update, the time setter and advance all pass the new
 * time through the virtual setTime, so subclasses see every change.
 */
#include "kit3d/animators/AnimatorBase.hpp"

#include "kit3d/events/AnimatorEvent.hpp"
#include "kit3d/library/assets/Asset3DType.hpp"
#include "runtime/core/ClassBuilder.hpp"

namespace away3d {

rt::String AnimationSetBase::get_assetType() const { return rt::String(Asset3DType::ANIMATION_SET); }

AnimatorBase::~AnimatorBase() = default;

void AnimatorBase::start() {
    // Repeated start calls do nothing, so START is dispatched only on a real change from stopped
    // to playing, and the event object is built only when someone listens.
    if (playing_) return;
    playing_ = true;
    if (hasEventListener(rt::String(AnimatorEvent::START)))
        dispatchEvent(rt::make<AnimatorEvent>(rt::String(AnimatorEvent::START), this));
}

void AnimatorBase::stop() {
    if (!playing_) return;
    playing_ = false;
    if (hasEventListener(rt::String(AnimatorEvent::STOP)))
        dispatchEvent(rt::make<AnimatorEvent>(rt::String(AnimatorEvent::STOP), this));
}

void AnimatorBase::update(int time) { setTime(time); }

void AnimatorBase::advance(double ms) {
    // Frame time is scaled, then truncated to whole milliseconds: 16.7 ms at playbackSpeed 1.5
    // adds int(25.05) = 25. A stopped animator, or one with autoUpdate off, ignores frame time,
    // though update and the time setter still move it.
    if (playing_ && autoUpdate) setTime(time_ + int(ms * playbackSpeed));
}

rt::String AnimatorBase::get_assetType() const { return rt::String(Asset3DType::ANIMATOR); }

RT_REGISTER(AnimationSetBase, "away3d.animators.AnimationSetBase",
            [](rt::ClassBuilder<AnimationSetBase>& b) { b.extends<NamedAssetBase>(); });

RT_REGISTER(AnimatorBase, "away3d.animators.AnimatorBase", [](rt::ClassBuilder<AnimatorBase>& b) {
    b.extends<NamedAssetBase>()
        .method<&AnimatorBase::start>("start")
        .method<&AnimatorBase::stop>("stop")
        .method<&AnimatorBase::update>("update(time)")
        .property<&AnimatorBase::get_time, &AnimatorBase::set_time>("time")
        .property<&AnimatorBase::get_isPlaying>("isPlaying")
        .field<&AnimatorBase::playbackSpeed>("playbackSpeed")
        .field<&AnimatorBase::autoUpdate>("autoUpdate");
});

}  // namespace away3d
