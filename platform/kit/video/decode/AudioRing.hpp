#pragma once
// The decoded sound of a stream between its decoder and the audio device: blocks in time
// order, read by the device's thread a buffer at a time. The position read so far, with the
// moment it was read, is the stream's sound clock.
#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>

#include "kit/video/decode/MediaFrames.hpp"

namespace nme::video {

class AudioRing {
public:
    explicit AudioRing(int rate, double seconds);

    // False when the ring holds its fill already (the block is then not taken), unless
    // `dropOldest`, which makes room by dropping the oldest sound.
    bool push(AudioBlock&& block, bool dropOldest);
    void clear();
    bool full() const;
    // Fills `frames` stereo frames (silence past what is there, or while paused).
    void read(int16_t* out, int frames);
    void setPaused(bool paused);

    struct Clock {
        double time = -1;  // stream time of the last sample read; -1 before any
        std::chrono::steady_clock::time_point at;
    };
    Clock clock() const;
    // Stereo frames handed to the device, for tests.
    int64_t framesMixed() const;
    double bufferedSeconds() const;

private:
    mutable std::mutex lock_;  // leaf lock, taken on the device's thread too
    const int rate_;
    const size_t capacity_;  // stereo frames
    std::deque<AudioBlock> blocks_;
    size_t offset_ = 0;  // frames of the first block already read
    size_t held_ = 0;
    bool paused_ = false;
    Clock clock_;
    int64_t mixed_ = 0;
};

}  // namespace nme::video
