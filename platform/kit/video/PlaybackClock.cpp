/*
 * Keeps a stream's time as a base plus PollTimer::now() milliseconds since the clock last started
 * or moved. While running it follows a read sound ring's clock instead, and stop() freezes the
 * current time into the base.
 */
#include "kit/video/PlaybackClock.hpp"

#include <algorithm>

#include "kit/utils/PollTimer.hpp"

namespace nme {

void PlaybackClock::moveTo(double time) {
    base_ = time;
    startedMs_ = PollTimer::now();
}

void PlaybackClock::run() {
    if (running_) return;
    startedMs_ = PollTimer::now();
    running_ = true;
}

void PlaybackClock::stop(const video::AudioRing* audio) {
    if (!running_) return;
    base_ = now(audio);
    running_ = false;
}

double PlaybackClock::frameNow() const { return running_ ? base_ + (PollTimer::now() - startedMs_) / 1000 : base_; }

double PlaybackClock::now(const video::AudioRing* audio) const {
    if (!running_) return base_;
    if (audio) {
        const video::AudioRing::Clock c = audio->clock();
        if (c.time >= 0) {
            const double since = std::chrono::duration<double>(std::chrono::steady_clock::now() - c.at).count();
            // The clock never reads behind the base, so a sound clock older than where moveTo or
            // stop left the clock is not followed.
            return std::max(base_, c.time + since);
        }
    }
    return frameNow();
}

}  // namespace nme
