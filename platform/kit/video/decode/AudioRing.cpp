/*
 * Queues stereo 16-bit sound blocks under one mutex between the decoder, which pushes, and the
 * device thread, which reads. held_ counts unread frames across all blocks, and offset_ counts the
 * frames already taken from the front block. Each read moves the clock just past the last frame
 * copied.
 */
#include "kit/video/decode/AudioRing.hpp"

#include <algorithm>
#include <cstring>

namespace nme::video {

// Capacity is in stereo frames; for example, 48000 Hz for 0.5 s gives 24000.
AudioRing::AudioRing(int rate, double seconds) : rate_(rate), capacity_(size_t(rate * seconds)) {}

bool AudioRing::push(AudioBlock&& block, bool dropOldest) {
    std::lock_guard<std::mutex> g(lock_);
    const size_t frames = block.samples.size() / 2;
    // This checks whether the ring is already full, not whether the block fits, so one push can go
    // past capacity by up to a block.
    if (held_ >= capacity_ && !dropOldest) return false;
    while (dropOldest && held_ + frames > capacity_ && !blocks_.empty()) {
        // Only the unread part of the front block was counted in held_.
        held_ -= blocks_.front().samples.size() / 2 - offset_;
        offset_ = 0;
        blocks_.pop_front();
    }
    held_ += frames;
    blocks_.push_back(std::move(block));
    return true;
}

void AudioRing::clear() {
    std::lock_guard<std::mutex> g(lock_);
    blocks_.clear();
    offset_ = held_ = 0;
    clock_ = {};
}

bool AudioRing::full() const {
    std::lock_guard<std::mutex> g(lock_);
    return held_ >= capacity_;
}

void AudioRing::read(int16_t* out, int frames) {
    std::lock_guard<std::mutex> g(lock_);
    int done = 0;
    while (!paused_ && done < frames && !blocks_.empty()) {
        AudioBlock& b = blocks_.front();
        const size_t n = std::min(size_t(frames - done), b.samples.size() / 2 - offset_);
        std::memcpy(out + size_t(done) * 2, b.samples.data() + offset_ * 2, n * 2 * sizeof(int16_t));
        done += int(n);
        offset_ += n;
        held_ -= n;
        // For example, a block at 2.0 s read to offset 480 at 48000 Hz puts the clock at 2.01 s.
        clock_.time = b.time + double(offset_) / rate_;
        clock_.at = std::chrono::steady_clock::now();
        if (offset_ * 2 >= b.samples.size()) {
            blocks_.pop_front();
            offset_ = 0;
        }
    }
    mixed_ += done;
    // Whatever is not filled is silence.
    std::memset(out + size_t(done) * 2, 0, size_t(frames - done) * 2 * sizeof(int16_t));
}

void AudioRing::setPaused(bool paused) {
    std::lock_guard<std::mutex> g(lock_);
    paused_ = paused;
    // The sound clock stood still meanwhile.
    if (!paused) clock_.at = std::chrono::steady_clock::now();
}

AudioRing::Clock AudioRing::clock() const {
    std::lock_guard<std::mutex> g(lock_);
    return clock_;
}

int64_t AudioRing::framesMixed() const {
    std::lock_guard<std::mutex> g(lock_);
    return mixed_;
}

double AudioRing::bufferedSeconds() const {
    std::lock_guard<std::mutex> g(lock_);
    return double(held_) / rate_;
}

}  // namespace nme::video
