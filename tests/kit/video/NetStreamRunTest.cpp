// Streams played in the kit's loop, headless on the virtual clock: the picture at a frame, the
// events in order with the client's calls, pause, seek, sound reaching the device, and the
// files that cannot play.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "StreamRun.hpp"
#include "TestClips.hpp"
#include "kit/display/Stage.hpp"
#include "kit/video/StageVideo.hpp"
#include "kit/video/Video.hpp"
#include "runtime/core/Containers.hpp"

namespace nme {
namespace {

using video_test::clipPath;
using video_test::NotedStream;
using video_test::rounded;
using video_test::StreamRun;

// A client record whose calls are noted as "method" or "method:key=value" for the keys asked.
rt::Ref<rt::Anon> notingClient(std::vector<std::string>& calls) {
    auto client = rt::make<rt::Anon>();
    client->set("onMetaData", rt::Dynamic(rt::makeFunction(1, [&calls](rt::Args a) {
                    calls.push_back("onMetaData:" + rt::toString(rt::getField(a[0], rt::String("width"))).str() + "x" +
                                    rt::toString(rt::getField(a[0], rt::String("height"))).str() + "@" +
                                    rt::toString(rt::getField(a[0], rt::String("framerate"))).str() + " " +
                                    rt::toString(rt::getField(a[0], rt::String("videocodecid"))).str() + "/" +
                                    rt::toString(rt::getField(a[0], rt::String("audiocodecid"))).str());
                    return rt::Dynamic();
                })));
    client->set("onPlayStatus", rt::Dynamic(rt::makeFunction(1, [&calls](rt::Args a) {
                    calls.push_back("onPlayStatus:" + rt::toString(rt::getField(a[0], rt::String("code"))).str());
                    return rt::Dynamic();
                })));
    return client;
}

TEST(NetStreamRun, EachClipShowsItsColoursAtTheirFramesAndEndsInOrder) {
    for (const video_test::Clip& clip : video_test::kColourClips) {
        SCOPED_TRACE(clip.name);
        NotedStream s;
        std::vector<std::string> calls;
        s.stream->client = rt::Dynamic(notingClient(calls));
        rt::Ref<Video> video;
        std::vector<uint32_t> seen;
        StreamRun run;
        run.frames = 175;  // 3.5 s at 50 frames a second
        run.onLoaded = [&] {
            video = rt::make<Video>(64, 48);
            Lib::get_current()->addChild(video);
            video->attachNetStream(s.stream);
            s.stream->play(rt::Dynamic(rt::String(clipPath(clip.name))));
        };
        // The stream opens in the first frame after play and its clock starts in the next: frame
        // N shows the picture due at (N - 2) / 50 s.
        for (int frame : {26, 76, 126})
            run.atFrame[frame] = [&] { seen.push_back(rounded(s.stream->picture()->at(32, 24))); };
        run.atFrame[100] = [&] { EXPECT_NEAR(s.stream->get_time(), 1.96, 0.001); };
        run.atFrame[170] = [&] {  // ended, still open
            EXPECT_GT(s.stream->get_bytesTotal(), 0);
            EXPECT_EQ(s.stream->get_bytesLoaded(), s.stream->get_bytesTotal());
        };
        EXPECT_EQ(run.run(), 0);
        EXPECT_EQ(seen, (std::vector<uint32_t>{0xff0000, 0x00ff00, 0x0000ff}));
        EXPECT_EQ(s.codes, (std::vector<std::string>{"NetStream.Play.Start", "NetStream.Buffer.Full",
                                                     "NetStream.Play.Stop", "NetStream.Buffer.Empty"}));
        EXPECT_EQ(calls, (std::vector<std::string>{
                             std::string("onMetaData:64x48@25 ") + clip.videoCodec + "/" + clip.audioCodec,
                             "onPlayStatus:NetStream.Play.Complete"}));
    }
}

TEST(NetStreamRun, PauseHoldsThePictureAndTheTimeAndSeekLands) {
    NotedStream s;
    double pausedAt = -1;
    uint64_t version = 0;
    StreamRun run;
    run.frames = 120;
    run.onLoaded = [&] { s.stream->play(rt::Dynamic(rt::String(clipPath("colours.webm")))); };
    run.atFrame[30] = [&] {
        s.stream->pause();
        pausedAt = s.stream->get_time();
        version = s.stream->pictureVersion();
    };
    run.atFrame[50] = [&] {
        EXPECT_EQ(s.stream->get_time(), pausedAt);
        EXPECT_EQ(s.stream->pictureVersion(), version);
        s.stream->seek(2.3);  // still paused: the picture at 2.3 shows all the same
    };
    run.atFrame[60] = [&] {
        EXPECT_DOUBLE_EQ(s.stream->get_time(), 2.3);
        EXPECT_NEAR(s.stream->picture()->time, 2.28, 0.005);
        EXPECT_EQ(rounded(s.stream->picture()->at(1, 1)), 0x0000ffu);
        s.stream->togglePause();
    };
    run.atFrame[70] = [&] { EXPECT_NEAR(s.stream->get_time(), 2.5, 0.001); };
    run.atFrame[80] = [&] {
        s.stream->seek(0.5);
        s.stream->seek(1.1);  // the last seek asked for is where it lands
    };
    run.atFrame[82] = [&] {
        EXPECT_NEAR(s.stream->get_time(), 1.14, 0.001);
        EXPECT_EQ(rounded(s.stream->picture()->at(1, 1)), 0x00ff00u);
    };
    EXPECT_EQ(run.run(), 0);
    EXPECT_NEAR(pausedAt, 0.56, 0.001);
    // A seek fills the buffer again; two seeks before the first lands land once.
    EXPECT_EQ(s.codes,
              (std::vector<std::string>{"NetStream.Play.Start", "NetStream.Buffer.Full", "NetStream.Pause.Notify",
                                        "NetStream.Seek.Notify", "NetStream.Buffer.Full", "NetStream.Unpause.Notify",
                                        "NetStream.Seek.Notify", "NetStream.Buffer.Full"}));
}

TEST(NetStreamRun, TheSoundTrackReachesTheAudioDevice) {
    // Real time: the device takes its samples at its own pace.
    NotedStream s;
    int64_t mixed = 0;
    StreamRun run;
    run.virtualClock = false;
    run.frames = 500;  // until a second has played: ten seconds at most
    run.onLoaded = [&] { s.stream->play(rt::Dynamic(rt::String(clipPath("colours.mp4")))); };
    for (int frame = 1; frame <= run.frames; ++frame)
        run.atFrame[frame] = [&] {
            mixed = s.stream->soundFramesMixed();
            if (s.stream->get_time() >= 1) Lib::exit(0);
        };
    EXPECT_EQ(run.run(), 0);
    EXPECT_GT(mixed, 44100 / 2);
    EXPECT_LT(mixed, 44100 * 2);
}

TEST(NetStreamRun, InRealTimeTheClockAndTheSoundWaitForTheFirstPictureOnScreen) {
    // What starting costs (the decoder's libraries, the renderer's first frame) must not count
    // against the pictures: the frame that first shows one still stands at 0, soundless.
    NotedStream s;
    double timeAtFirst = -1, timeAtEnd = -1;
    int64_t mixedAtFirst = -1;
    StreamRun run;
    run.virtualClock = false;
    run.frames = 500;  // ten seconds at most: a loaded machine opens the libraries slowly
    run.onLoaded = [&] {
        auto* plane = Lib::get_stage()->stageVideos->get(0).as<StageVideo>();
        plane->set_viewPort(rt::make<Rectangle>(0, 0, 64, 48));
        plane->attachNetStream(s.stream);
        s.stream->play(rt::Dynamic(rt::String(clipPath("colours.mp4"))));
    };
    for (int frame = 1; frame <= run.frames; ++frame)
        run.atFrame[frame] = [&] {
            if (timeAtFirst < 0 && s.stream->picture()) {
                timeAtFirst = s.stream->get_time();
                mixedAtFirst = s.stream->soundFramesMixed();
            }
            timeAtEnd = s.stream->get_time();
            if (timeAtEnd > 0.1) Lib::exit(0);
        };
    EXPECT_EQ(run.run(), 0);
    EXPECT_EQ(timeAtFirst, 0);
    EXPECT_EQ(mixedAtFirst, 0);
    EXPECT_GT(timeAtEnd, 0.1);
}

TEST(NetStreamRun, AnHttpAddressPlaysAsTheFileDoes) {
    const std::string clip = clipPath("colours.webm");
    const std::string folder = clip.substr(0, clip.rfind('/'));
    // A free port, given up for the server to take.
    int port = 0;
    {
        const int probe = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t n = sizeof a;
        ASSERT_EQ(bind(probe, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        getsockname(probe, reinterpret_cast<sockaddr*>(&a), &n);
        port = ntohs(a.sin_port);
        close(probe);
    }
    const pid_t server = fork();
    if (server == 0) {
        execlp("python3", "python3", "-m", "http.server", std::to_string(port).c_str(), "--bind", "127.0.0.1",
               "--directory", folder.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/colours.webm";
    for (int i = 0; i < 100 && std::system(("curl -sf -o /dev/null " + url).c_str()) != 0; ++i) usleep(50000);
    NotedStream s;
    uint32_t green = 0;
    double total = 0;
    StreamRun run;
    run.frames = 175;
    run.onLoaded = [&] { s.stream->play(rt::Dynamic(rt::String(url))); };
    run.atFrame[76] = [&] { green = rounded(s.stream->picture()->at(32, 24)); };
    run.atFrame[170] = [&] { total = s.stream->get_bytesTotal(); };
    EXPECT_EQ(run.run(), 0);
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
    EXPECT_EQ(green, 0x00ff00u);
    EXPECT_EQ(total, double(std::filesystem::file_size(clip)));
    EXPECT_EQ(s.codes, (std::vector<std::string>{"NetStream.Play.Start", "NetStream.Buffer.Full", "NetStream.Play.Stop",
                                                 "NetStream.Buffer.Empty"}));
}

TEST(NetStreamRun, WhatCannotPlayEndsWithItsEvent) {
    struct Case {
        std::string name, code;
    };
    const Case cases[] = {
        {"no-such-clip.mp4", "NetStream.Play.StreamNotFound"},
        {testing::TempDir(), "NetStream.Play.StreamNotFound"},  // a folder
        {"ftp://example.com/clip.mp4", "NetStream.Play.StreamNotFound"},
        {"http://127.0.0.1:9/clip.mp4", "NetStream.Play.StreamNotFound"},  // nobody listens
        {video_test::garbagePath(), "NetStream.Play.Failed"},
        {video_test::truncatedPath(), "NetStream.Play.Failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NotedStream s;
        StreamRun run;
        run.frames = 10;
        run.onLoaded = [&] { s.stream->play(rt::Dynamic(rt::String(c.name))); };
        EXPECT_EQ(run.run(), 0);
        EXPECT_EQ(s.codes, std::vector<std::string>{c.code});
        EXPECT_EQ(NetStream::openCount(), 0u);
    }
}

}  // namespace
}  // namespace nme
