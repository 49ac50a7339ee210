// The mixer from script threads: stopAll and the master volume may come from any thread while
// the main thread starts, changes, reads and stops channels and hears them end. Under the thread
// sanitizer this shows any unguarded channel state; in any build, every channel ends stopped,
// silently, frozen where it stopped, and the mixer gives back every mixer channel.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>
#include <vector>

#include "kit/media/AudioDevice.hpp"
#include "kit/media/Sound.hpp"
#include "kit/media/SoundChannel.hpp"
#include "kit/media/SoundMixer.hpp"
#include "kit/utils/ByteArray.hpp"
#include "runtime/core/Function.hpp"
#include "runtime/thread/MainThread.hpp"

using namespace nme;

namespace {

[[maybe_unused]] const bool kHeadless = (setenv("KESTRIN_HEADLESS", "1", 1), true);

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

template <class F>
bool pumpUntil(F done) {
    for (int i = 0; i < 2000 && !done(); ++i) {
        rt::MainThread::runPending();
        if (!done()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
}

}  // namespace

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
