#pragma once
// A stream's sound on the player's audio device: one mixer channel, mixed with every other
// sound, reading the stream's decoded sound as the device asks for it. The channel ends when
// this goes, or when every sound is stopped.
#include <memory>

#include "kit/video/decode/AudioRing.hpp"

namespace nme {

class StreamAudio {
public:
    explicit StreamAudio(std::shared_ptr<video::AudioRing> ring);
    ~StreamAudio();
    StreamAudio(const StreamAudio&) = delete;
    StreamAudio& operator=(const StreamAudio&) = delete;

    // False when no device could play it (the stream then keeps time by its pictures).
    bool playing() const;
    // Left and right gain 0..1, after the master volume.
    void setGains(double left, double right);

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace nme
