#pragma once
// What a decoder gives: pictures as the renderer's surfaces, sound as 16-bit interleaved stereo
// at the output's rate, each with its presentation time in seconds.
#include <cstdint>
#include <string>
#include <vector>

#include "kit/raster/Surface.hpp"

namespace nme::video {

struct VideoFrame {
    Surface image;
    double time = 0;
    double duration = 0;
};

struct AudioBlock {
    std::vector<int16_t> samples;  // left, right, left, ...
    double time = 0;
};

// What the container says of itself, as the stream's metadata reports it.
struct MediaInfo {
    double duration = 0;  // seconds; 0 when unknown
    int width = 0, height = 0;
    double frameRate = 0;
    std::string videoCodec, audioCodec;  // empty when the stream has no such track
    bool hasVideo() const { return !videoCodec.empty(); }
    bool hasAudio() const { return !audioCodec.empty(); }
};

class FrameSink {
public:
    virtual ~FrameSink() = default;
    // Room for a picture of this size, its pixels to be overwritten (a sink may hand back the
    // room of a picture shown before, sparing the allocation and its clearing).
    virtual Surface room(int width, int height) { return Surface(width, height); }
    virtual void video(VideoFrame&& frame) = 0;
    virtual void audio(AudioBlock&& block) = 0;
};

}  // namespace nme::video
