#pragma once
// nme.media.SoundChannel: one playing instance of a Sound. It sends "soundComplete" from the
// main thread when the sound ends by itself, never when stop() ended it. The main thread starts,
// reads and ends channels; stop() and applyGains() also come from any thread through the mixer.
#include <chrono>
#include <memory>
#include <mutex>

#include "kit/events/EventDispatcher.hpp"
#include "kit/media/SoundTransform.hpp"

struct Mix_Chunk;

namespace nme {

struct SoundData;

class SoundChannel : public EventDispatcher {
    RT_CLASS(SoundChannel)
public:
    // Starts playing; null when no mixer channel is free or no audio output exists.
    static rt::Ref<SoundChannel> start(const std::shared_ptr<SoundData>& data, double startTime, int loops,
                                       const rt::Ref<SoundTransform>& transform);
    ~SoundChannel() override;

    double get_position() const;
    double get_leftPeak() const;
    double get_rightPeak() const;
    rt::Ref<SoundTransform> get_soundTransform() const;
    void set_soundTransform(const rt::Ref<SoundTransform>& transform);
    void stop();
    bool playing() const;
    // Re-applies the gains after a change of the master volume.
    void applyGains();

private:
    friend struct rt::detail::Maker;
    SoundChannel() = default;
    void finished();
    double positionHeld() const;
    void applyGainsHeld();

    // Set before the channel is shared, then only read.
    std::shared_ptr<SoundData> data_;
    Mix_Chunk* chunk_ = nullptr;  // the part played from startTime on; shares data_'s samples
    double startTime_ = 0;
    bool looping_ = false;
    std::chrono::steady_clock::time_point began_;

    // Guards what follows. It is held across the mixer call on the channel number, so a number
    // that ended, and that another sound may take next, is never acted on. The audio thread
    // never takes it: it only measures peaks and queues the end to the main thread.
    mutable std::mutex state_;
    int channel_ = -1;
    bool stopped_ = false;
    double stoppedAt_ = 0;
    rt::Ref<SoundTransform> transform_ = rt::make<SoundTransform>();
};

}  // namespace nme
