/*
 * Loads the SDL mixer's shared library on demand and resolves each call named in
 * KESTRIN_MIXER_CALLS into a MixerCalls table. mixer() keeps one such table for the whole process.
 */
#include "kit/media/MixerLibrary.hpp"

#include "kit/utils/LateLibrary.hpp"

namespace nme::audio {

namespace {

const MixerCalls* loadInstalled(std::string& why) { return loadMixer("libSDL2_mixer-2.0.so.0", why); }

}  // namespace

const MixerCalls* loadMixer(const char* file, std::string& why) {
    return loadCallTable<MixerCalls>(file, "the sound library", why, [](LateLibrary& library, MixerCalls& table) {
        KESTRIN_MIXER_CALLS(KESTRIN_FIND_LATE_CALL)
    });
}

const MixerCalls* mixer(const char** why) {
    static LateCalls<MixerCalls>* calls = new LateCalls<MixerCalls>(loadInstalled);  // used until the process ends
    return calls->get(why);
}

}  // namespace nme::audio
