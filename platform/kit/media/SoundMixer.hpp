#pragma once
// nme.media.SoundMixer: the master volume over every channel, and stopping them all.
#include "kit/media/SoundTransform.hpp"

namespace nme {

class SoundChannel;

class SoundMixer : public rt::Object {
    RT_CLASS(SoundMixer)
public:
    static rt::Ref<SoundTransform> get_soundTransform();
    // Applies at once to every playing channel.
    static void set_soundTransform(const rt::Ref<SoundTransform>& transform);
    // Stops every channel; none of them reports "soundComplete".
    static void stopAll();
    static double get_bufferTime() { return 0; }

    // The channels that play now (kept by the mixer until they end), for the master volume.
    static void addChannel(SoundChannel* channel);
    static void removeChannel(SoundChannel* channel);
    static rt::Ref<SoundTransform> master();
};

}  // namespace nme
