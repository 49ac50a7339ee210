#include "kit/media/SoundData.hpp"

#include <SDL.h>

#include "kit/media/AudioDevice.hpp"
#include "kit/media/MixerLibrary.hpp"

namespace nme {

SoundData::~SoundData() {
    if (chunk) audio::mixer()->freeChunk(chunk);  // a chunk was made by the loaded mixer
}

std::shared_ptr<SoundData> SoundData::decode(const uint8_t* bytes, size_t length, std::string* error) {
    const char* why = nullptr;
    if (!audio::ensureOpen(&why)) {
        *error = why;
        return nullptr;
    }
    if (length == 0 || length > size_t(INT32_MAX)) {
        *error = "no sound data";
        return nullptr;
    }
    SDL_RWops* rw = SDL_RWFromConstMem(bytes, int(length));
    Mix_Chunk* chunk = rw ? audio::mixer()->loadWavRw(rw, 1) : nullptr;  // open, so loaded
    if (!chunk) {
        *error = SDL_GetError();
        return nullptr;
    }
    auto data = std::make_shared<SoundData>();
    data->chunk = chunk;
    audio::Format f = audio::format();
    data->bytesPerFrame = size_t(f.channels * f.bytesPerSample);
    data->frequency = f.frequency;
    if (data->bytesPerFrame && f.frequency)
        data->lengthMs = double(chunk->alen / data->bytesPerFrame) * 1000.0 / f.frequency;
    return data;
}

}  // namespace nme
