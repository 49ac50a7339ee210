/*
 * Turns pictures stored as bottom-row-first RGBA into top-down opaque ARGB, for one pixel or for a
 * whole Surface.
 */
#include "kit/video/decode/MediaFrames.hpp"

namespace nme::video {

namespace {

uint32_t argbOf(const uint8_t* rgba) {
    return 0xff000000u | uint32_t(rgba[0]) << 16 | uint32_t(rgba[1]) << 8 | uint32_t(rgba[2]);
}

}  // namespace

uint32_t VideoFrame::at(int x, int y) const {
    // Rows are stored from the bottom, so y counted from the top reads row height-1-y: in a
    // 1080-row picture, y=0 is row 1079.
    return argbOf(pixels.data() + (size_t(height - 1 - y) * size_t(width) + size_t(x)) * 4);
}

void VideoFrame::copyTo(Surface& out) const {
    if (out.width != width || out.height != height) out.resize(width, height);
    for (int y = 0; y < height; ++y) {
        const uint8_t* from = pixels.data() + size_t(height - 1 - y) * size_t(width) * 4;
        uint32_t* to = out.row(y);
        for (int x = 0; x < width; ++x, from += 4) to[x] = argbOf(from);
    }
}

}  // namespace nme::video
