#include "kit/media/MixerLibrary.hpp"

#include <dlfcn.h>

#include <memory>
#include <mutex>

namespace nme::audio {

const MixerCalls* loadMixer(const char* file, std::string& why) {
    // Local: the decoders it brings stay out of the symbols other libraries look up.
    void* handle = ::dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* error = ::dlerror();
        why = std::string("the sound library cannot be loaded: ") + (error ? error : file);
        return nullptr;
    }
    auto calls = std::make_unique<MixerCalls>();
    bool complete = true;
#define KESTRIN_MIXER_FIND(field, symbol)                                                           \
    calls->field = reinterpret_cast<decltype(&::symbol)>(::dlsym(handle, #symbol));                 \
    if (!calls->field && complete) {                                                                \
        complete = false;                                                                           \
        why = std::string("the sound library ") + file + " lacks " #symbol;                         \
    }
    KESTRIN_MIXER_CALLS(KESTRIN_MIXER_FIND)
#undef KESTRIN_MIXER_FIND
    if (!complete) {
        ::dlclose(handle);
        return nullptr;
    }
    return calls.release();  // kept with its library for as long as the process lives
}

const MixerCalls* mixer(const char** why) {
    static std::once_flag once;
    static const MixerCalls* calls = nullptr;
    static std::string* failure = nullptr;
    std::call_once(once, [] {
        std::string reason;
        calls = loadMixer("libSDL2_mixer-2.0.so.0", reason);
        if (!calls) failure = new std::string(reason);
    });
    if (!calls && why) *why = failure->c_str();
    return calls;
}

}  // namespace nme::audio
