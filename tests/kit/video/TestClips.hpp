#pragma once
// Small clips made by the ffmpeg command for the tests, once per process, in the test's
// temporary folder: 64x48 at 25 frames a second, one second red, one green, one blue, with a
// tone (but for the silent one), each key frame a second apart; and a still of four coloured
// quarters.
#include <cstdint>
#include <string>

namespace video_test {

// A pixel's colour as 0xRRGGBB with each channel rounded to 0 or 255: the clips' colours
// come back from their encoding only near what they were.
inline uint32_t rounded(uint32_t px) {
    uint32_t c = 0;
    for (int shift : {16, 8, 0}) c |= (((px >> shift) & 255) > 127 ? 255u : 0u) << shift;
    return c;
}

struct Clip {
    const char* name;  // file name
    const char* videoCodec;  // as the stream's metadata names it
    const char* audioCodec;  // empty: no sound
};

// Every clip of three colours, in its container.
inline constexpr Clip kColourClips[] = {
    {"colours.mp4", "h264", "aac"},
    {"colours.webm", "vp8", "vorbis"},
    {"colours.ogv", "theora", "vorbis"},
    {"silent.mp4", "h264", ""},
};

// The path of a clip (made on first use); also "quarters.mp4": top left red, top right blue,
// bottom left lime, bottom right white, for a second.
std::string clipPath(const std::string& name);
// A file of bytes no container starts with, and the colour clip cut in half (its index,
// written last, is gone).
std::string garbagePath();
std::string truncatedPath();

}  // namespace video_test
