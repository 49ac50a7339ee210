#include "kit/media/SoundMixer.hpp"

#include <algorithm>
#include <mutex>
#include <vector>

#include "kit/media/AudioDevice.hpp"
#include "kit/media/SoundChannel.hpp"
#include "kit/utils/StaticProperty.hpp"

namespace nme {

namespace {

// A channel as the mixer lists it: by address, to take it out, and by a weak link, to reach it
// while it lives (the last reference to a channel may go at any time on any thread).
struct Playing {
    SoundChannel* channel;
    rt::WeakRef<SoundChannel> link;
};

struct Mixer {
    std::mutex lock;  // leaf lock over the list
    std::vector<Playing> playing;
    rt::Ref<SoundTransform> master = rt::make<SoundTransform>();
};

Mixer& mixer() {
    static Mixer* m = new Mixer;
    return *m;
}

// The playing channels, retained, so they can be told things without the lock held.
std::vector<rt::Ref<SoundChannel>> snapshot() {
    Mixer& m = mixer();
    std::lock_guard<std::mutex> g(m.lock);
    std::vector<rt::Ref<SoundChannel>> out;
    for (const Playing& p : m.playing)
        if (rt::Ref<SoundChannel> c = p.link.lock()) out.push_back(std::move(c));
    return out;
}

}  // namespace

rt::Ref<SoundTransform> SoundMixer::get_soundTransform() { return mixer().master->clone(); }

void SoundMixer::set_soundTransform(const rt::Ref<SoundTransform>& transform) {
    {
        Mixer& m = mixer();
        std::lock_guard<std::mutex> g(m.lock);
        m.master = transform ? transform->clone() : rt::make<SoundTransform>();
    }
    for (auto& c : snapshot()) c->applyGains();
}

void SoundMixer::stopAll() {
    for (auto& c : snapshot()) c->stop();
}

void SoundMixer::addChannel(SoundChannel* channel) {
    Mixer& m = mixer();
    std::lock_guard<std::mutex> g(m.lock);
    m.playing.push_back(Playing{channel, rt::WeakRef<SoundChannel>(channel)});
}

void SoundMixer::removeChannel(SoundChannel* channel) {
    Mixer& m = mixer();
    std::lock_guard<std::mutex> g(m.lock);
    std::erase_if(m.playing, [channel](const Playing& p) { return p.channel == channel; });
}

rt::Ref<SoundTransform> SoundMixer::master() {
    Mixer& m = mixer();
    std::lock_guard<std::mutex> g(m.lock);
    return m.master;
}

RT_REGISTER(SoundMixer, "nme.media.SoundMixer", [](rt::ClassBuilder<SoundMixer>& b) {
    b.staticMethod<&SoundMixer::stopAll>("stopAll")
        .staticMethod<&SoundMixer::get_soundTransform>("get_soundTransform")
        .staticMethod<&SoundMixer::set_soundTransform>("set_soundTransform(transform)")
        .staticProperty<&SoundMixer::get_bufferTime>("bufferTime");
    addStaticProperty<&SoundMixer::get_soundTransform, &SoundMixer::set_soundTransform>(b.target(), "soundTransform");
});

}  // namespace nme
