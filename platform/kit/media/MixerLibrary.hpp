#pragma once
// SDL's mixer, opened the first time a sound needs it. Linked at start, the mixer and the
// decoders it brings (some thirty libraries) cost every run about 10 ms in the dynamic loader,
// sound or not.
#include <SDL_mixer.h>

#include <string>

namespace nme::audio {

#define KESTRIN_MIXER_CALLS(X)                \
    X(init, Mix_Init)                         \
    X(openAudio, Mix_OpenAudio)               \
    X(closeAudio, Mix_CloseAudio)             \
    X(querySpec, Mix_QuerySpec)               \
    X(allocateChannels, Mix_AllocateChannels) \
    X(channelFinished, Mix_ChannelFinished)   \
    X(loadWavRw, Mix_LoadWAV_RW)              \
    X(quickLoadRaw, Mix_QuickLoad_RAW)        \
    X(freeChunk, Mix_FreeChunk)               \
    X(playChannel, Mix_PlayChannel)           \
    X(haltChannel, Mix_HaltChannel)           \
    X(volume, Mix_Volume)                     \
    X(setPanning, Mix_SetPanning)             \
    X(registerEffect, Mix_RegisterEffect)     \
    X(unregisterAllEffects, Mix_UnregisterAllEffects)

struct MixerCalls {
#define KESTRIN_MIXER_FIELD(field, symbol) decltype(&::symbol) field = nullptr;
    KESTRIN_MIXER_CALLS(KESTRIN_MIXER_FIELD)
#undef KESTRIN_MIXER_FIELD
};

// Opens the shared object `file` and finds every call in it; null with the reason in `why`
// when the file or one of the calls is missing. The mixer brings SDL with it.
const MixerCalls* loadMixer(const char* file, std::string& why);

// The process's mixer, opened once; null (with the reason in *why) when it cannot be.
const MixerCalls* mixer(const char** why = nullptr);

}  // namespace nme::audio
