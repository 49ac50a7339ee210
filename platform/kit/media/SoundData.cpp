#include "kit/media/SoundData.hpp"

#include "kit/media/AudioDevice.hpp"
#include "kit/media/MixerLibrary.hpp"
#include "kit/sdl/SdlLibrary.hpp"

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
    const sdl::Calls& sdl = *sdl::ifOpen();  // the device is open, so SDL and the mixer are loaded
    SDL_RWops* rw = sdl.rwFromConstMem(bytes, int(length));
    Mix_Chunk* chunk = rw ? audio::mixer()->loadWavRw(rw, 1) : nullptr;
    if (!chunk) {
        *error = sdl.getError();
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
