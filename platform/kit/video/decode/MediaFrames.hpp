#pragma once
// What a decoder gives: pictures laid out as a GPU texture takes them, sound as 16-bit
// interleaved stereo at the output's rate, each with its presentation time in seconds.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "kit/raster/Surface.hpp"

namespace nme::video {

// Bytes left as they are when made: a picture's are written whole by its conversion, and
// clearing 3.6 MB first would cost as much again.
template <class T>
struct UnclearedAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = UnclearedAllocator<U>;
    };
    UnclearedAllocator() = default;
    template <class U>
    UnclearedAllocator(const UnclearedAllocator<U>&) {}
    template <class U, class... Args>
    void construct(U* at, Args&&... args) {
        ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
    }
    template <class U>
    void construct(U* at) {
        ::new (static_cast<void*>(at)) U;
    }
};
using PictureBytes = std::vector<uint8_t, UnclearedAllocator<uint8_t>>;

// An opaque picture as RGBA bytes with its bottom row first: the rows of a GL texture, so a
// plane showing the picture at its own size copies it to the screen as it is.
struct VideoFrame {
    PictureBytes pixels;  // width * height * 4
    int width = 0, height = 0;
    double time = 0;
    double duration = 0;

    bool empty() const { return width <= 0 || height <= 0; }
    // The pixel at (x, y), y counted from the top, as a Surface's ARGB.
    uint32_t at(int x, int y) const;
    // The picture as a Surface, for display objects and bitmaps.
    void copyTo(Surface& out) const;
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
    // Room for a picture's pixels, to be overwritten (a sink may hand back the room of a picture
    // shown before, sparing the allocation and its clearing).
    virtual PictureBytes room(size_t bytes) { return PictureBytes(bytes); }
    virtual void video(VideoFrame&& frame) = 0;
    virtual void audio(AudioBlock&& block) = 0;
};

}  // namespace nme::video
