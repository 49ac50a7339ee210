// The decoding layer on real clips: what each container says of itself, the pictures' colours
// at their times, the sound's length, a seek to a time between key frames, and files that
// open but hold no video.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "TestClips.hpp"
#include "kit/video/decode/MediaDecoder.hpp"

namespace nme::video {
namespace {

using video_test::clipPath;

struct Collect : FrameSink {
    std::vector<VideoFrame> pictures;
    size_t soundFrames = 0;
    double firstSound = -1;
    void video(VideoFrame&& f) override { pictures.push_back(std::move(f)); }
    void audio(AudioBlock&& b) override {
        if (firstSound < 0) firstSound = b.time;
        soundFrames += b.samples.size() / 2;
    }
};

std::unique_ptr<MediaInput> openClip(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_GE(fd, 0) << path;
    return MediaInput::fromFile(fd);
}

// A clip's input with its decoder open.
struct OpenClip {
    std::unique_ptr<MediaInput> input;
    std::unique_ptr<MediaDecoder> decoder;
    explicit OpenClip(const std::string& name) : input(openClip(clipPath(name))) {
        std::string why;
        EXPECT_TRUE(input->open(why)) << why;
        decoder = std::make_unique<MediaDecoder>(*input);
        EXPECT_TRUE(decoder->open(why)) << why;
    }
};

void decodeAll(MediaDecoder& decoder, Collect& sink) {
    std::string why;
    MediaDecoder::Step step;
    while ((step = decoder.step(sink, why)) == MediaDecoder::Step::More) {}
    EXPECT_EQ(step, MediaDecoder::Step::End) << why;
}

uint32_t centreColour(const VideoFrame& f) { return video_test::rounded(f.at(f.width / 2, f.height / 2)); }

// The picture showing at `t`: the last one due by then (an unchanged picture may be sent once,
// as Theora does).
const VideoFrame* at(const std::vector<VideoFrame>& pictures, double t) {
    const VideoFrame* showing = nullptr;
    for (const VideoFrame& f : pictures)
        if (f.time <= t + 1e-6) showing = &f;
    return showing;
}

TEST(MediaDecoder, EveryContainerDecodesItsPicturesAndSound) {
    for (const video_test::Clip& clip : video_test::kColourClips) {
        SCOPED_TRACE(clip.name);
        OpenClip opened(clip.name);
        MediaDecoder& decoder = *opened.decoder;
        const MediaInfo& info = decoder.info();
        EXPECT_EQ(info.videoCodec, clip.videoCodec);
        EXPECT_EQ(info.audioCodec, clip.audioCodec);
        EXPECT_EQ(info.width, 64);
        EXPECT_EQ(info.height, 48);
        EXPECT_NEAR(info.frameRate, 25, 0.01);
        EXPECT_NEAR(info.duration, 3, 0.1);
        Collect sink;
        decodeAll(decoder, sink);
        ASSERT_FALSE(sink.pictures.empty());
        EXPECT_GE(sink.pictures.back().time, 2.0);
        for (auto [time, colour] : {std::pair{0.5, 0xff0000u}, {1.5, 0x00ff00u}, {2.5, 0x0000ffu}}) {
            const VideoFrame* f = at(sink.pictures, time);
            ASSERT_NE(f, nullptr) << time;
            EXPECT_EQ(centreColour(*f), colour) << time;
            EXPECT_EQ(f->pixels[3], 255u);  // opaque
        }
        EXPECT_NEAR(double(sink.soundFrames) / 44100, info.hasAudio() ? 3 : 0, 0.1);
        EXPECT_EQ(opened.input->bytesRead(), opened.input->bytesTotal());
    }
}

TEST(MediaDecoder, SeekLandsOnTheAskedTimeFromTheKeyFrameBefore) {
    for (const video_test::Clip& clip : video_test::kColourClips) {
        SCOPED_TRACE(clip.name);
        OpenClip opened(clip.name);
        MediaDecoder& decoder = *opened.decoder;
        decoder.seek(2.3);
        Collect sink;
        decodeAll(decoder, sink);
        ASSERT_FALSE(sink.pictures.empty());
        // The first picture is the one showing at 2.3 (decoded on from the key frame at 2.0):
        // the one of 2.28, or the unchanged one sent at 2.0.
        EXPECT_LE(sink.pictures.front().time, 2.3);
        EXPECT_GT(sink.pictures.front().time + sink.pictures.front().duration,
                  2.3 - (clip.name == std::string("colours.ogv")));
        EXPECT_EQ(centreColour(sink.pictures.front()), 0x0000ffu);
        if (decoder.info().hasAudio()) {
            EXPECT_NEAR(sink.firstSound, 2.3, 0.01);
        }
    }
}

TEST(MediaDecoder, FilesThatAreNoVideoFailWithTheirReason) {
    struct Case {
        std::string path;
        const char* reason;
    };
    for (const Case& c : {Case{video_test::garbagePath(), "not a video"}, Case{video_test::truncatedPath(), ""}}) {
        SCOPED_TRACE(c.path);
        auto input = openClip(c.path);
        std::string why;
        bool opened = input->open(why);
        if (opened) {
            MediaDecoder decoder(*input);
            opened = decoder.open(why);
            Collect sink;
            MediaDecoder::Step step = MediaDecoder::Step::More;
            while (opened && (step = decoder.step(sink, why)) == MediaDecoder::Step::More) {}
            EXPECT_EQ(step, MediaDecoder::Step::Failed);
        }
        EXPECT_FALSE(why.empty());
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;
    }
}

TEST(MediaDecoder, MemoryHoldsNoFurtherFiles) {
    // A concatenation list names other files: the demuxer that would read it is not offered.
    const std::string list = "ffconcat version 1.0\nfile '" + clipPath("colours.mp4") + "'\n";
    auto input = MediaInput::fromMemory(reinterpret_cast<const uint8_t*>(list.data()), list.size());
    std::string why;
    EXPECT_FALSE(input->open(why));
}

}  // namespace
}  // namespace nme::video
