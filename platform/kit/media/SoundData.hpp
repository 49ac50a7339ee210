#pragma once
// Decoded samples of a sound, in the audio device's format, shared by the sound and its
// playing channels (the last owner frees them).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

struct Mix_Chunk;

namespace nme {

struct SoundData {
    ~SoundData();
    Mix_Chunk* chunk = nullptr;
    double lengthMs = 0;
    size_t bytesPerFrame = 0;
    int frequency = 0;

    // The most a decoded sound takes: some twenty-five minutes of stereo at 44.1 kHz.
    static constexpr size_t kMaxBytes = size_t(256) << 20;

    // WAV, OGG, MP3 or FLAC bytes decoded; null with the reason in *error.
    static std::shared_ptr<SoundData> decode(const uint8_t* bytes, size_t length, std::string* error);
};

}  // namespace nme
