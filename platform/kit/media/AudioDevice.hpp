#pragma once
// The one audio output shared by every sound: SDL's audio device opened through the mixer on
// first use (SDL's dummy driver when KESTRIN_HEADLESS=1 or when no real device opens), and the
// table of mixer channels in use. The mixer reports finished channels on its own audio thread;
// that report is only queued to the main thread, where the channel's owner hears of it.
#include <cstdint>
#include <functional>

struct Mix_Chunk;

namespace nme::audio {

// Opens the device if needed; false (with the reason in *why) when no audio output exists at all.
bool ensureOpen(const char** why = nullptr);
// The device's sample rate, channel count and bytes per sample (valid once open).
struct Format {
    int frequency = 0;
    int channels = 0;
    int bytesPerSample = 0;
};
Format format();

// What a mixer channel's owner is told, on the main thread, when the channel ends for any reason.
using FinishHandler = std::function<void()>;

// Starts `chunk` on a free channel (loops = extra plays, -1 forever); -1 when none is free.
// The channel stays ours until `onFinish` has run.
int play(Mix_Chunk* chunk, int loops, FinishHandler onFinish);
// Plays what `fill` writes (16-bit stereo at the device's rate) on a free channel until it is
// halted; -1 when none is free. `fill` runs on the device's thread; `release` runs once the
// channel has released `user` (also when it could not start).
using StreamFill = void (*)(void* user, int16_t* out, int frames);
int playStream(StreamFill fill, void (*release)(void* user), void* user, FinishHandler onFinish);
void halt(int channel);
// Left and right gain 0..1, after the master volume.
void setGains(int channel, double left, double right);
// The loudest sample of the last audio block on the channel, 0..1.
double peak(int channel, bool right);
// Halts every channel in use.
void haltAll();
// Channels in use, for tests and diagnostics.
int busyChannels();

}  // namespace nme::audio
