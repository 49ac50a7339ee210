#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <vector>

#include "app/TempDir.hpp"
#include "kit/media/AudioDevice.hpp"
#include "kit/media/Sound.hpp"
#include "kit/media/SoundChannel.hpp"
#include "kit/media/SoundMixer.hpp"
#include "kit/net/URLRequest.hpp"
#include "kit/sdl/SdlLibrary.hpp"
#include "kit/utils/ByteArray.hpp"
#include "runtime/core/Function.hpp"
#include "runtime/core/Reflect.hpp"
#include "runtime/core/Type.hpp"
#include "runtime/thread/MainThread.hpp"
#include "support/WaitUntil.hpp"

using namespace nme;

namespace {

// Tests never need a sound card.
[[maybe_unused]] const bool kHeadless = (setenv("KESTRIN_HEADLESS", "1", 1), true);

// A mono 16-bit PCM WAV file of a sine tone.
std::string wavBytes(int millis, int rate = 22050) {
    int frames = rate * millis / 1000;
    std::string d;
    auto u32 = [&d](uint32_t v) {
        for (int i = 0; i < 4; ++i) d.push_back(char(v >> (8 * i)));
    };
    auto u16 = [&d](uint16_t v) {
        d.push_back(char(v));
        d.push_back(char(v >> 8));
    };
    d += "RIFF";
    u32(36 + frames * 2);
    d += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    d += "data";
    u32(frames * 2);
    for (int i = 0; i < frames; ++i) u16(uint16_t(int16_t(12000 * std::sin(i * 0.05))));
    return d;
}

// A FLAC file of `frames` frames of 65535 samples of silence, 44.1 kHz mono: each frame is a
// constant, some ten bytes, so the file is tiny beside what it decodes to.
std::string silentFlac(int frames) {
    std::string d = "fLaC";
    auto bits = [](std::string& out, std::initializer_list<std::pair<uint64_t, int>> fields) {
        uint64_t acc = 0;
        int n = 0;
        for (auto [value, width] : fields)
            for (int i = width - 1; i >= 0; --i) {
                acc = acc << 1 | (value >> i & 1);
                if (++n == 8) out.push_back(char(acc)), acc = 0, n = 0;
            }
    };
    d += std::string("\x80\x00\x00\x22", 4);  // the last metadata block: stream information, 34 bytes
    bits(d, {{65535, 16}, {65535, 16}, {0, 24}, {0, 24}, {44100, 20}, {0, 3}, {15, 5}, {0, 36}});
    d += std::string(16, '\0');  // no checksum of the samples
    auto crc = [](const std::string& bytes, size_t from, uint16_t poly, int width) {
        uint32_t c = 0;
        const uint32_t top = 1u << (width - 1), mask = (1u << width) - 1;
        for (size_t i = from; i < bytes.size(); ++i) {
            c ^= uint32_t(uint8_t(bytes[i])) << (width - 8);
            for (int k = 0; k < 8; ++k) c = (c & top ? c << 1 ^ poly : c << 1) & mask;
        }
        return c;
    };
    for (int f = 0; f < frames; ++f) {
        const size_t start = d.size();
        // Sync, fixed block size, size from the 16 bits at the end, rate, depth and mono as above.
        d += std::string("\xFF\xF8\x70\x00", 4);
        if (f < 0x80) d.push_back(char(f));  // the frame number, coded as UTF-8 is
        else if (f < 0x800) d.push_back(char(0xC0 | f >> 6)), d.push_back(char(0x80 | (f & 0x3F)));
        else
            d.push_back(char(0xE0 | f >> 12)), d.push_back(char(0x80 | (f >> 6 & 0x3F))),
                d.push_back(char(0x80 | (f & 0x3F)));
        d += std::string("\xFF\xFE", 2);  // 65535 samples
        d.push_back(char(crc(d, start, 0x07, 8)));
        d += std::string(3, '\0');  // a constant subframe of the value 0
        const uint32_t check = crc(d, start, 0x8005, 16);
        d.push_back(char(check >> 8)), d.push_back(char(check));
    }
    return d;
}

// A VOC file of one block of the newer kind: `frames` 16-bit mono samples at 1 Hz.
std::string vocAtOneHertz(int frames) {
    std::string d("Creative Voice File\x1a\x1a\0\x14\x01\x29\x11", 26);
    const size_t size = 12 + size_t(frames) * 2;
    d += {char(9), char(size), char(size >> 8), char(size >> 16)};
    d += std::string("\x01\0\0\0\x10\x01\x04\0\0\0\0\0", 12);  // rate, bits, channels, PCM
    return d + std::string(size_t(frames) * 2, '\0') + '\0';
}

std::string writeFile(const TempDir& dir, const char* name, const std::string& bytes) {
    std::string path = dir.file(name);
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// Records the types of the events a dispatcher sends.
struct Recorder {
    std::vector<std::string> types;
    rt::Ref<rt::Function> fn = rt::makeFunction(1, [this](rt::Args a) -> rt::Dynamic {
        types.push_back(rt::toString(rt::Reflect::field(a[0], "type")).str());
        return {};
    });
    void listen(EventDispatcher& d, const char* type) { d.addEventListener(type, rt::Dynamic(fn)); }
};

// Runs the main thread's queue until `done` holds; the bound only stops a broken test from hanging.
template <class F>
bool pumpUntil(F done) {
    return testsupport::waitUntil(
        [&] {
            rt::MainThread::runPending();
            return done();
        },
        std::chrono::seconds(10), "the main thread's queue to bring it");
}

rt::Ref<Sound> loadedSound(const std::string& path, Recorder& rec) {
    auto sound = rt::make<Sound>();
    rec.listen(*sound, "complete");
    rec.listen(*sound, "ioError");
    rec.listen(*sound, "id3");
    auto req = rt::make<URLRequest>(rt::String(path));
    sound->load(req.get(), nullptr, false);
    return sound;
}

// A loaded sound of `seconds` of a quiet mono tone, long enough never to end by itself here.
rt::Ref<Sound> longTone(int seconds) {
    ByteArray pcm;
    pcm.set_endian("littleEndian");
    for (int i = 0; i < 22050 * seconds; ++i) pcm.writeFloat(0.2 * std::sin(i * 0.05));
    pcm.set_position(0);
    auto sound = rt::make<Sound>();
    sound->loadPCMFromByteArray(&pcm, 0, "float", false, 22050);
    rt::MainThread::runPending();
    return sound;
}

}  // namespace

TEST(Sound, LoadsAWavReportsItsLengthAndCompletesPlaying) {
    TempDir dir;
    std::string path = writeFile(dir, "tone.wav", wavBytes(150));
    Recorder loadEvents;
    auto sound = loadedSound(path, loadEvents);
    EXPECT_TRUE(loadEvents.types.empty());  // reported from the main loop
    rt::MainThread::runPending();
    EXPECT_EQ(loadEvents.types, std::vector<std::string>{"complete"});
    EXPECT_NEAR(sound->get_length(), 150, 1);
    EXPECT_EQ(sound->bytesTotal, int(wavBytes(150).size()));

    auto channel = sound->play(0, 0, nullptr);
    ASSERT_TRUE(channel);
    Recorder played;
    played.listen(*channel, "soundComplete");
    ASSERT_TRUE(pumpUntil([&] { return !played.types.empty(); }));
    EXPECT_EQ(played.types, std::vector<std::string>{"soundComplete"});
    EXPECT_EQ(channel->get_position(), sound->get_length());
    EXPECT_FALSE(channel->playing());
}

TEST(Sound, StopEndsWithoutSoundCompleteAndFreesTheChannel) {
    TempDir dir;
    Recorder loadEvents;
    auto sound = loadedSound(writeFile(dir, "long.wav", wavBytes(3000)), loadEvents);
    int before = audio::busyChannels();
    auto st = rt::make<SoundTransform>(0.5, -1);
    auto channel = sound->play(1000, 0, st);
    ASSERT_TRUE(channel);
    EXPECT_GE(channel->get_position(), 1000);
    EXPECT_EQ(channel->get_soundTransform()->volume, 0.5);
    EXPECT_EQ(channel->get_soundTransform()->get_pan(), -1);
    // Panned hard left at half volume: the left output moves, the right stays silent.
    ASSERT_TRUE(pumpUntil([&] { return channel->get_leftPeak() > 0; }));
    EXPECT_LE(channel->get_leftPeak(), 0.5);
    EXPECT_EQ(channel->get_rightPeak(), 0);
    // The master volume, set as scripts set it, reaches the playing channel.
    auto mixerClass = rt::Dynamic(rt::Type::resolveClass("nme.media.SoundMixer"));
    rt::Reflect::setField(mixerClass, "soundTransform", rt::Dynamic(rt::make<SoundTransform>(0, 0)));
    EXPECT_EQ(channel->get_leftPeak(), 0);
    EXPECT_EQ(rt::Reflect::field(rt::Reflect::field(mixerClass, "soundTransform"), "volume").asFloat(), 0);
    SoundMixer::set_soundTransform(rt::make<SoundTransform>());
    Recorder played;
    played.listen(*channel, "soundComplete");
    channel->stop();
    double at = channel->get_position();
    ASSERT_TRUE(pumpUntil([&] { return audio::busyChannels() == before; }));
    EXPECT_TRUE(played.types.empty());
    EXPECT_EQ(channel->get_position(), at);  // frozen where it stopped

    // stopAll stops every channel, also without soundComplete.
    auto a = sound->play(0, 0, nullptr), b = sound->play(0, 5, nullptr);
    ASSERT_TRUE(a && b);
    played.listen(*a, "soundComplete");
    played.listen(*b, "soundComplete");
    SoundMixer::stopAll();
    ASSERT_TRUE(pumpUntil([&] { return audio::busyChannels() == before; }));
    EXPECT_TRUE(played.types.empty());
}

TEST(Sound, BadInputGivesIoErrorAndNothingToPlay) {
    TempDir dir;
    struct Case {
        const char* what;
        std::string path;
    };
    const Case cases[] = {
        {"missing file", dir.file("nothing.wav")},
        {"not a sound", writeFile(dir, "text.wav", "this is not audio at all")},
        {"network url", "http://example.invalid/a.mp3"},
    };
    for (const auto& c : cases) {
        Recorder rec;
        auto sound = loadedSound(c.path, rec);
        rt::MainThread::runPending();
        EXPECT_EQ(rec.types, std::vector<std::string>{"ioError"}) << c.what;
        EXPECT_EQ(sound->get_length(), 0) << c.what;
        EXPECT_FALSE(sound->play(0, 0, nullptr)) << c.what;
    }
}

// Decoding takes a sound whole: a small file that decodes to more than the bound is refused
// before it takes all memory or overflows the mixer's buffer, whether compressed or resampled
// from a rate of one a second.
TEST(Sound, SoundsDecodingPastTheBoundAreRefused) {
    TempDir dir;
    auto atOneHertz = [](int frames) {
        std::string wav = wavBytes(frames, 1000);
        return wav.replace(24, 4, std::string("\x01\0\0\0", 4));
    };
    struct Case {
        const char* what;
        std::string bytes;
        bool loads;
    };
    const Case cases[] = {
        {"short flac", silentFlac(10), true},
        {"flac of hours", silentFlac(1500), false},
        {"wav at 1 Hz", atOneHertz(4000), false},
        // The mixer's 32-bit product of length and growth wraps to a few bytes for this length.
        {"wav at 1 Hz past 4 GB", atOneHertz(24348), false},
        {"voc at 1 Hz past 4 GB", vocAtOneHertz(24348), false},
    };
    for (const auto& c : cases) {
        Recorder rec;
        auto sound = rt::make<Sound>();
        rec.listen(*sound, "complete");
        rt::Ref<rt::Function> onError = rt::makeFunction(1, [&rec](rt::Args a) -> rt::Dynamic {
            rec.types.push_back(rt::toString(rt::Reflect::field(a[0], "text")).str());
            return {};
        });
        sound->addEventListener("ioError", rt::Dynamic(onError));
        auto bytes = rt::make<ByteArray>(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size());
        sound->loadCompressedDataFromByteArray(bytes.get(), 0, false);
        rt::MainThread::runPending();
        ASSERT_EQ(rec.types.size(), 1u) << c.what;
        if (c.loads) {
            EXPECT_EQ(rec.types[0], "complete") << c.what;
            EXPECT_NEAR(sound->get_length(), 10 * 65535 * 1000.0 / 44100, 5) << c.what;
        } else {
            EXPECT_NE(rec.types[0].find("the decoded sound would take more than 256 MB"), std::string::npos)
                << c.what << ": " << rec.types[0];
            EXPECT_EQ(sound->get_length(), 0) << c.what;
        }
    }
}

TEST(Sound, LoadsCompressedBytesFromAByteArray) {
    TempDir dir;
    std::string wav = wavBytes(200);
    std::string ogg = dir.file("tone.ogg");
    std::string src = writeFile(dir, "src.wav", wav);
    if (std::system(("sox -q " + src + " " + ogg + " 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "sox cannot write OGG";
    auto bytes = ByteArray::readFile(rt::String(ogg));
    auto sound = rt::make<Sound>();
    Recorder rec;
    rec.listen(*sound, "complete");
    sound->loadCompressedDataFromByteArray(bytes.get(), 0, false);
    rt::MainThread::runPending();
    EXPECT_EQ(rec.types, std::vector<std::string>{"complete"});
    EXPECT_NEAR(sound->get_length(), 200, 5);
}

TEST(Camera, NoCameraIsOffered) {
    rt::Class* c = rt::Type::resolveClass("nme.media.Camera");
    ASSERT_NE(c, nullptr);
    auto none = rt::Reflect::callMethod(rt::Dynamic(c), rt::Dynamic(rt::String("getCamera")), rt::Dynamic());
    EXPECT_TRUE(none.isNull());
    EXPECT_FALSE(rt::Reflect::field(rt::Dynamic(c), "isSupported").asBool());
}

TEST(Sound, LoadsRawSamplesAndReadsId3Tags) {
    ByteArray pcm;
    pcm.set_endian("littleEndian");
    for (int i = 0; i < 4410; ++i) {  // 0.1 s of stereo float samples
        pcm.writeFloat(0.25 * std::sin(i * 0.1));
        pcm.writeFloat(-0.25 * std::sin(i * 0.1));
    }
    pcm.set_position(0);
    auto sound = rt::make<Sound>();
    Recorder rec;
    rec.listen(*sound, "complete");
    sound->loadPCMFromByteArray(&pcm, 0, "float", true, 44100);
    rt::MainThread::runPending();
    EXPECT_EQ(rec.types, std::vector<std::string>{"complete"});
    EXPECT_NEAR(sound->get_length(), 100, 1);
    EXPECT_EQ(pcm.get_bytesAvailable(), 0);

    // A WAV file with an ID3 version 1 tail.
    std::string tag = "TAG";
    for (const char* field : {"Tone", "Maker", "Tests"}) {
        std::string f = field;
        f.resize(30, '\0');
        tag += f;
    }
    tag += "2026" + std::string(30, '\0') + char(0);
    TempDir dir;
    Recorder tagged;
    auto withTag = loadedSound(writeFile(dir, "tagged.wav", wavBytes(100) + tag), tagged);
    rt::MainThread::runPending();
    EXPECT_EQ(tagged.types, (std::vector<std::string>{"id3", "complete"}));
    EXPECT_EQ(withTag->id3->songName.str(), "Tone");
    EXPECT_EQ(withTag->id3->artist.str(), "Maker");
    EXPECT_EQ(withTag->id3->year.str(), "2026");
}

TEST(Sound, PlaysAgainAfterSdlWasShutDown) {
    TempDir dir;
    Recorder loadEvents;
    auto sound = loadedSound(writeFile(dir, "tone.wav", wavBytes(2000)), loadEvents);
    auto playing = sound->play(0, 0, nullptr);
    ASSERT_TRUE(playing);
    nme::sdl::ifOpen()->quit();  // as the end of a run does
    Recorder ended;
    ended.listen(*playing, "soundComplete");
    auto again = rt::make<Sound>();
    Recorder reloaded;
    reloaded.listen(*again, "complete");
    auto req = rt::make<URLRequest>(rt::String(dir.file("tone.wav")));
    again->load(req.get(), nullptr, false);
    ASSERT_TRUE(pumpUntil([&] { return !reloaded.types.empty() && !ended.types.empty(); }));
    EXPECT_FALSE(playing->playing());
    EXPECT_TRUE(again->play(0, 0, nullptr));
}

// The mixer from script threads: stopAll and the master volume may come from any thread while
// the main thread starts, changes, reads and stops channels and hears them end. Under the thread
// sanitizer this shows any unguarded channel state; in any build, every channel ends stopped,
// silently, frozen where it stopped, and the mixer gives back every mixer channel.
TEST(SoundThreads, ScriptThreadsStopAndSetTheMasterVolumeWhileTheMainThreadPlays) {
    auto sound = longTone(30);
    ASSERT_GT(sound->get_length(), 0);
    std::atomic<bool> done{false};
    std::vector<std::thread> scripts;
    for (int t = 0; t < 2; ++t)
        scripts.emplace_back([&done, t] {
            for (int i = 0; !done.load(); ++i) {
                if ((i + t) % 3 == 0) SoundMixer::stopAll();
                SoundMixer::set_soundTransform(rt::make<SoundTransform>(0.25 * (i % 4), 0));
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        });

    int completes = 0;
    std::vector<rt::Ref<SoundChannel>> all, channels;  // the latest few are changed and read
    for (int round = 0; round < 200; ++round) {
        auto c = sound->play(0, 0, rt::make<SoundTransform>(0.5, round % 2 ? -1 : 1));
        if (c) {
            c->addEventListener("soundComplete", rt::Dynamic(rt::makeFunction(1, [&](rt::Args) -> rt::Dynamic {
                                    ++completes;
                                    return {};
                                })));
            channels.push_back(c);
            all.push_back(c);
        }
        for (auto& each : channels) {
            each->set_soundTransform(rt::make<SoundTransform>(0.75, 0));
            EXPECT_GE(each->get_position(), 0);
            EXPECT_GE(each->get_leftPeak(), 0);
            (void)each->playing();
        }
        if (round % 5 == 0 && !channels.empty()) channels[size_t(round) % channels.size()]->stop();
        rt::MainThread::runPending();
        if (channels.size() > 8) channels.erase(channels.begin());
        std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    done = true;
    for (auto& s : scripts) s.join();

    SoundMixer::stopAll();  // what other tests left playing too
    ASSERT_TRUE(pumpUntil([&] { return audio::busyChannels() == 0; }));
    EXPECT_EQ(completes, 0);  // every end came from a stop
    for (auto& c : all) {
        EXPECT_FALSE(c->playing());
        const double at = c->get_position();
        EXPECT_LT(at, sound->get_length());
        EXPECT_EQ(c->get_position(), at);
    }
    SoundMixer::set_soundTransform(rt::make<SoundTransform>());
}
