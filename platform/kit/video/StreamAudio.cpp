/*
 * Hands a stream's sound ring to one mixer channel that reads the ring on each device request. The
 * channel number sits in a shared State so the halt callback can mark it gone without outliving
 * this object. setGains skips repeats of the last gains.
 */
#include "kit/video/StreamAudio.hpp"

#include "kit/media/AudioDevice.hpp"

namespace nme {

struct StreamAudio::State {
    int channel = -1;
    double left = -1, right = -1;
};

StreamAudio::StreamAudio(std::shared_ptr<video::AudioRing> ring) : state_(std::make_shared<State>()) {
    // The device side holds its own reference to the ring through this heap pointer, deleted by
    // the release callback passed with it.
    auto* held = new std::shared_ptr<video::AudioRing>(std::move(ring));
    std::weak_ptr<State> state = state_;
    state_->channel = audio::playStream(
        [](void* ring, int16_t* out, int frames) {
            (*static_cast<std::shared_ptr<video::AudioRing>*>(ring))->read(out, frames);
        },
        [](void* ring) { delete static_cast<std::shared_ptr<video::AudioRing>*>(ring); }, held,
        // Halted from outside (every sound stopped): the stream goes on without its sound.
        [state] {
            if (auto s = state.lock()) s->channel = -1;
        });
}

StreamAudio::~StreamAudio() {
    if (state_->channel >= 0) audio::halt(state_->channel);
}

bool StreamAudio::playing() const { return state_->channel >= 0; }

void StreamAudio::setGains(double left, double right) {
    if (state_->channel < 0 || (left == state_->left && right == state_->right)) return;
    state_->left = left;
    state_->right = right;
    audio::setGains(state_->channel, left, right);
}

}  // namespace nme
