#include "kit/media/AudioDevice.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "kit/media/MixerLibrary.hpp"
#include "kit/sdl/SdlLibrary.hpp"
#include "runtime/thread/MainThread.hpp"

namespace nme::audio {

namespace {

constexpr int kChannels = 32;

struct Slot {
    bool busy = false;
    FinishHandler onFinish;
    std::atomic<float> peakLeft{0}, peakRight{0};
};

struct Device {
    std::mutex lock;  // leaf lock over the slots: never held while a handler runs
    bool tried = false;
    bool open = false;
    const char* failure = "";
    Format fmt;
    Slot slots[kChannels];
};

Device& device() {
    static Device* d = new Device;  // lives as long as the process: the audio thread may outlast statics
    return *d;
}

// On the audio thread (or inside Mix_HaltChannel): only queue the news for the main thread.
void channelFinished(int channel) {
    rt::MainThread::post([channel] {
        FinishHandler handler;
        {
            Device& d = device();
            std::lock_guard<std::mutex> g(d.lock);
            if (channel < 0 || channel >= kChannels || !d.slots[channel].busy) return;
            handler = std::move(d.slots[channel].onFinish);
            d.slots[channel].busy = false;
        }
        if (handler) handler();
    });
}

// Mixer effect: records the channel's peaks; leaves the samples as they are.
void measurePeaks(int channel, void* stream, int len, void*) {
    if (channel < 0 || channel >= kChannels) return;
    const Format f = device().fmt;
    if (f.bytesPerSample != 2 || f.channels < 1) return;
    const int16_t* s = static_cast<const int16_t*>(stream);
    int frames = len / (2 * f.channels);
    int left = 0, right = 0;
    for (int i = 0; i < frames; ++i) {
        left = std::max(left, std::abs(int(s[i * f.channels])));
        right = std::max(right, std::abs(int(s[i * f.channels + (f.channels > 1 ? 1 : 0)])));
    }
    device().slots[channel].peakLeft.store(float(left) / 32768.f, std::memory_order_relaxed);
    device().slots[channel].peakRight.store(float(right) / 32768.f, std::memory_order_relaxed);
}

bool openWith(const MixerCalls& mix, const sdl::Calls& sdl, const char* driver) {
    if (driver) sdl.setHint(SDL_HINT_AUDIODRIVER, driver);
    if (sdl.initSubSystem(SDL_INIT_AUDIO) != 0) return false;
    if (mix.openAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
        sdl.quitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    return true;
}

bool headless() {
    const char* h = std::getenv("KESTRIN_HEADLESS");
    return h && std::strcmp(h, "1") == 0;
}

// SDL_Quit (the end of a run) closes the device under the mixer: the mixer is closed too and
// the channels that were playing count as ended, so the next sound opens everything afresh.
void forgetClosedDevice(Device& d) {
    mixer()->closeAudio();
    d.tried = d.open = false;
    for (int i = 0; i < kChannels; ++i) {
        if (!d.slots[i].busy) continue;
        d.slots[i].busy = false;
        if (auto handler = std::move(d.slots[i].onFinish)) rt::MainThread::post(std::move(handler));
    }
}

}  // namespace

bool ensureOpen(const char** why) {
    Device& d = device();
    std::lock_guard<std::mutex> g(d.lock);
    if (d.open && sdl::ifOpen()->wasInit(SDL_INIT_AUDIO) == 0) forgetClosedDevice(d);
    if (!d.tried) {
        d.tried = true;
        const MixerCalls* mix = mixer(&d.failure);
        const sdl::Calls* sdl = mix ? sdl::open(&d.failure) : nullptr;  // the mixer brought it
        if (mix && sdl) {
            mix->init(MIX_INIT_OGG | MIX_INIT_MP3 | MIX_INIT_FLAC);
            d.open = (!headless() && openWith(*mix, *sdl, nullptr)) || openWith(*mix, *sdl, "dummy");
            if (!d.open) {
                d.failure = "no audio output could be opened";
            } else {
                int freq = 0, channels = 0;
                Uint16 fmt = 0;
                mix->querySpec(&freq, &fmt, &channels);
                d.fmt = {freq, channels, int(SDL_AUDIO_BITSIZE(fmt) / 8)};
                mix->allocateChannels(kChannels);
                mix->channelFinished(channelFinished);
            }
        }
    }
    if (!d.open && why) *why = d.failure;
    return d.open;
}

Format format() { return device().fmt; }

namespace {

struct StreamSource {
    StreamFill fill;
    void (*release)(void*);
    void* user;
};

// Replaces the silence a stream's channel plays with the stream's sound.
void fillStream(int, void* stream, int len, void* source) {
    const Format f = device().fmt;
    if (f.bytesPerSample != 2 || f.channels != 2) return;
    auto* s = static_cast<StreamSource*>(source);
    s->fill(s->user, static_cast<int16_t*>(stream), len / 4);
}

void releaseStream(int, void* source) {
    auto* s = static_cast<StreamSource*>(source);
    s->release(s->user);
    delete s;
}

// Starts `chunk`; `source`, when given, fills the channel ahead of every other effect and is
// released once, whatever happens.
int start(Mix_Chunk* chunk, int loops, FinishHandler onFinish, StreamSource* source) {
    auto refuse = [source] {
        if (source) releaseStream(-1, source);
        return -1;
    };
    if (!chunk || !ensureOpen()) return refuse();
    Device& d = device();
    int channel = -1;
    {
        std::lock_guard<std::mutex> g(d.lock);
        for (int i = 0; i < kChannels; ++i)
            if (!d.slots[i].busy) {
                channel = i;
                break;
            }
        if (channel < 0) return refuse();
        d.slots[channel].busy = true;
        d.slots[channel].onFinish = std::move(onFinish);
        d.slots[channel].peakLeft = d.slots[channel].peakRight = 0;
    }
    const MixerCalls& mix = *mixer();  // open, so loaded
    mix.volume(channel, MIX_MAX_VOLUME);
    mix.setPanning(channel, 255, 255);
    if (source) mix.registerEffect(channel, fillStream, releaseStream, source);
    mix.registerEffect(channel, measurePeaks, nullptr, nullptr);
    if (mix.playChannel(channel, chunk, loops) < 0) {
        std::lock_guard<std::mutex> g(d.lock);
        d.slots[channel].busy = false;
        d.slots[channel].onFinish = nullptr;
        mix.unregisterAllEffects(channel);  // releases the source
        return -1;
    }
    return channel;
}

}  // namespace

int play(Mix_Chunk* chunk, int loops, FinishHandler onFinish) {
    return start(chunk, loops, std::move(onFinish), nullptr);
}

int playStream(StreamFill fill, void (*release)(void*), void* user, FinishHandler onFinish) {
    // A stream's channel loops a block of silence for its effect to write over.
    static uint8_t silence[4096] = {};
    static Mix_Chunk* loop = nullptr;
    if (!loop && ensureOpen()) loop = mixer()->quickLoadRaw(silence, sizeof silence);
    return start(loop, -1, std::move(onFinish), new StreamSource{fill, release, user});
}

void halt(int channel) {
    // Channels exist only once the mixer was loaded.
    if (channel >= 0 && channel < kChannels)
        if (const MixerCalls* mix = mixer()) mix->haltChannel(channel);
}

void setGains(int channel, double left, double right) {
    const MixerCalls* mix = mixer();
    if (channel < 0 || channel >= kChannels || !mix) return;
    // NaN from a script's transform counts as silence.
    left = left > 0 ? std::min(left, 1.0) : 0.0;
    right = right > 0 ? std::min(right, 1.0) : 0.0;
    double loud = std::max(left, right);
    mix->volume(channel, int(std::lround(loud * MIX_MAX_VOLUME)));
    if (loud > 0)
        mix->setPanning(channel, Uint8(std::lround(255 * left / loud)), Uint8(std::lround(255 * right / loud)));
}

double peak(int channel, bool right) {
    if (channel < 0 || channel >= kChannels) return 0;
    const Slot& s = device().slots[channel];
    return right ? s.peakRight.load(std::memory_order_relaxed) : s.peakLeft.load(std::memory_order_relaxed);
}

void haltAll() {
    if (device().open) mixer()->haltChannel(-1);
}

int busyChannels() {
    Device& d = device();
    std::lock_guard<std::mutex> g(d.lock);
    return int(std::count_if(std::begin(d.slots), std::end(d.slots), [](const Slot& s) { return s.busy; }));
}

}  // namespace nme::audio
