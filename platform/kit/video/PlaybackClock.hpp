#pragma once
// A stream's time: the frame clock (the main loop's clock, so the virtual clock of headless
// runs moves it by exactly one frame period a frame), or, when the stream's sound plays in real
// time, the sound clock: the time of the last sample the device read, moved on by the time
// since it read it.
#include "kit/video/decode/AudioRing.hpp"

namespace nme {

class PlaybackClock {
public:
    // Stands at `time`, stopped.
    void moveTo(double time);
    void run();
    // Stops where `audio` (or the frame clock) stands.
    void stop(const video::AudioRing* audio);
    bool running() const { return running_; }
    // `audio`: the sound to follow, or null for the frame clock alone.
    double now(const video::AudioRing* audio) const;

private:
    double frameNow() const;
    double base_ = 0;
    double startedMs_ = 0;
    bool running_ = false;
};

}  // namespace nme
