#include "kit/media/SoundData.hpp"

#include "kit/media/AllocationBudget.hpp"
#include "kit/media/AudioDevice.hpp"
#include "kit/media/MixerLibrary.hpp"
#include "kit/media/PcmHeader.hpp"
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
    Mix_Chunk* chunk = nullptr;
    bool tooLong = !audio::conversionFits(bytes, length, audio::format().frequency);
    if (!tooLong) {
        // The mixer holds decoded samples twice at the end, in pieces and then in one buffer.
        audio::AllocationBudget budget(sdl, 2 * kMaxBytes + (size_t(64) << 20));
        SDL_RWops* rw = sdl.rwFromConstMem(bytes, int(length));
        chunk = rw ? audio::mixer()->loadWavRw(rw, 1) : nullptr;
        // Short of memory, the mixer keeps what it decoded so far.
        tooLong = budget.exceeded() || (chunk && chunk->alen > kMaxBytes);
    }
    if (tooLong) {
        if (chunk) audio::mixer()->freeChunk(chunk);
        *error = "the decoded sound would take more than " + std::to_string(kMaxBytes >> 20) + " MB";
        return nullptr;
    }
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
