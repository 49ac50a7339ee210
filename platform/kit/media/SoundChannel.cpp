#include "kit/media/SoundChannel.hpp"

#include <cmath>

#include "kit/media/AudioDevice.hpp"
#include "kit/media/MixerLibrary.hpp"
#include "kit/media/SoundData.hpp"
#include "kit/media/SoundMixer.hpp"
#include "runtime/core/ClassBuilder.hpp"

namespace nme {

rt::Ref<SoundChannel> SoundChannel::start(const std::shared_ptr<SoundData>& data, double startTime, int loops,
                                          const rt::Ref<SoundTransform>& transform) {
    if (!data || !data->chunk) return nullptr;
    rt::Ref<SoundChannel> ch = rt::make<SoundChannel>();
    ch->data_ = data;
    ch->startTime_ = std::clamp(std::isfinite(startTime) ? startTime : 0.0, 0.0, data->lengthMs);
    size_t offset = size_t(ch->startTime_ * data->frequency / 1000.0) * data->bytesPerFrame;
    if (offset >= data->chunk->alen) return nullptr;  // nothing left to play
    ch->chunk_ = audio::mixer()->quickLoadRaw(data->chunk->abuf + offset, Uint32(data->chunk->alen - offset));
    if (!ch->chunk_) return nullptr;
    if (transform) ch->transform_ = transform->clone();
    // A script's loops count is the number of plays; 0 plays once as well.
    int extra = loops > 1 ? loops - 1 : 0;
    ch->looping_ = extra > 0;
    // The handler holds the channel, so a sound keeps playing after the script drops its channel.
    rt::Ref<SoundChannel> keep = ch;
    ch->channel_ = audio::play(ch->chunk_, extra, [keep] { keep->finished(); });
    if (ch->channel_ < 0) return nullptr;
    ch->began_ = std::chrono::steady_clock::now();
    SoundMixer::addChannel(ch.get());  // from here other threads reach it
    ch->applyGains();
    return ch;
}

SoundChannel::~SoundChannel() {
    SoundMixer::removeChannel(this);
    if (chunk_) audio::mixer()->freeChunk(chunk_);  // samples belong to data_, only the header goes
}

double SoundChannel::get_position() const {
    std::lock_guard<std::mutex> held(state_);
    return positionHeld();
}

double SoundChannel::positionHeld() const {
    if (channel_ < 0 || stopped_) return stoppedAt_;
    double elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began_).count();
    double span = data_->lengthMs - startTime_;
    if (looping_ && span > 0) return startTime_ + std::fmod(elapsed, span);
    return std::min(startTime_ + elapsed, data_->lengthMs);
}

// The mixer measures the samples before its gains; the peaks scripts see are after them.
double SoundChannel::get_leftPeak() const {
    std::lock_guard<std::mutex> held(state_);
    return channel_ < 0 || stopped_
               ? 0
               : audio::peak(channel_, false) * transform_->leftGain() * SoundMixer::master()->leftGain();
}
double SoundChannel::get_rightPeak() const {
    std::lock_guard<std::mutex> held(state_);
    return channel_ < 0 || stopped_
               ? 0
               : audio::peak(channel_, true) * transform_->rightGain() * SoundMixer::master()->rightGain();
}

rt::Ref<SoundTransform> SoundChannel::get_soundTransform() const {
    std::lock_guard<std::mutex> held(state_);
    return transform_->clone();
}

void SoundChannel::set_soundTransform(const rt::Ref<SoundTransform>& transform) {
    rt::Ref<SoundTransform> own = transform ? transform->clone() : rt::make<SoundTransform>();
    std::lock_guard<std::mutex> held(state_);
    transform_ = std::move(own);
    applyGainsHeld();
}

bool SoundChannel::playing() const {
    std::lock_guard<std::mutex> held(state_);
    return channel_ >= 0;
}

void SoundChannel::applyGains() {
    std::lock_guard<std::mutex> held(state_);
    applyGainsHeld();
}

void SoundChannel::applyGainsHeld() {
    if (channel_ < 0) return;
    // The master is read here, under the channel's lock, so the last change of it is the one
    // the channel keeps whichever thread made it.
    auto m = SoundMixer::master();
    audio::setGains(channel_, transform_->leftGain() * m->leftGain(), transform_->rightGain() * m->rightGain());
}

void SoundChannel::stop() {
    std::lock_guard<std::mutex> held(state_);
    if (channel_ < 0 || stopped_) return;
    stoppedAt_ = positionHeld();
    stopped_ = true;
    audio::halt(channel_);  // the mixer still reports the end, on the main thread; finished() then stays silent
}

void SoundChannel::finished() {
    bool complete;
    {
        std::lock_guard<std::mutex> held(state_);
        if (channel_ < 0) return;
        complete = !stopped_;
        if (complete) stoppedAt_ = data_->lengthMs;
        channel_ = -1;
    }
    SoundMixer::removeChannel(this);
    if (complete) dispatchEvent(rt::make<Event>(rt::String("soundComplete")));
}

RT_REGISTER(SoundChannel, "nme.media.SoundChannel", [](rt::ClassBuilder<SoundChannel>& b) {
    // Its state is read and changed under its lock; the mixer ends it on the main thread.
    b.threadUse(rt::ThreadUse::AnyThread);
    b.extends<EventDispatcher>()
        .property<&SoundChannel::get_position>("position")
        .property<&SoundChannel::get_leftPeak>("leftPeak")
        .property<&SoundChannel::get_rightPeak>("rightPeak")
        .property<&SoundChannel::get_soundTransform, &SoundChannel::set_soundTransform>("soundTransform")
        .method<&SoundChannel::stop>("stop");
});

}  // namespace nme
