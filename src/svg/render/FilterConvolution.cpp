// feConvolveMatrix and feDisplacementMap: pixels made of others around them or elsewhere.
#include <algorithm>
#include <cmath>

#include "svg/render/FilterPrimitives.hpp"

namespace kestrin::svg::render {

using nme::Surface;

// The map is read straight, and each pixel samples the input at its own centre moved by scale ×
// (channel − 0.5), with scale in pixels. With a scale of 10, a channel value of 1 moves the sample
// +5 pixels and 0.5 does not move it.
Surface displaced(const Surface& in, const Surface& map, const Displacement& d, double scaleX, double scaleY) {
    Surface out(in.width, in.height);
    const double sx = d.scale * scaleX, sy = d.scale * scaleY;
    // Channel 0 is red, 1 green, 2 blue and 3 alpha.
    auto channel = [](uint32_t straight, int c) {
        return double(c == 3 ? straight >> 24 : (straight >> (16 - 8 * c)) & 0xFF) / 255;
    };
    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x) {
            const uint32_t m = nme::unpremultiply(map.at(x, y));
            const double fx = x + 0.5 + sx * (channel(m, d.xChannel) - 0.5),
                         fy = y + 0.5 + sy * (channel(m, d.yChannel) - 0.5);
            // Sampled at pixel centres; beyond the input (however far) is transparent.
            if (!(fx >= 0 && fx < in.width && fy >= 0 && fy < in.height)) continue;
            // Truncating the point picks the pixel that holds it, with no interpolation.
            out.at(x, y) = in.at(int(fx), int(fy));
        }
    return out;
}

Surface convolved(const Surface& in, const Convolution& c) {
    Surface out(in.width, in.height);
    // The Duplicate and Wrap edge modes below need at least one pixel to clamp or wrap into.
    if (in.empty()) return out;
    auto source = [&](int x, int y) -> uint32_t {
        switch (c.edge) {
            case Convolution::Edge::Duplicate:
                return in.at(std::clamp(x, 0, in.width - 1), std::clamp(y, 0, in.height - 1));
            case Convolution::Edge::Wrap:
                return in.at(((x % in.width) + in.width) % in.width, ((y % in.height) + in.height) % in.height);
            case Convolution::Edge::None:
                break;
        }
        return in.contains(x, y) ? in.at(x, y) : 0;
    };
    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x) {
            double sum[4] = {0, 0, 0, 0};  // a, r, g, b
            for (int i = 0; i < c.orderY; ++i)
                for (int j = 0; j < c.orderX; ++j) {
                    // The kernel turned half round, as a convolution takes it.
                    const double k = c.kernel[size_t((c.orderY - 1 - i) * c.orderX + (c.orderX - 1 - j))];
                    if (k == 0) continue;
                    // The target offsets put kernel cell (targetX, targetY) on the output pixel.
                    uint32_t p = source(x - c.targetX + j, y - c.targetY + i);
                    // With preserveAlpha, straight colour is summed; otherwise premultiplied bytes
                    // are.
                    if (c.preserveAlpha) p = nme::unpremultiply(p);
                    for (int s = 0; s < 4; ++s) sum[s] += k * double((p >> (24 - 8 * s)) & 0xFF);
                }
            // With preserveAlpha the output keeps the centre pixel's own alpha.
            const uint32_t alpha = c.preserveAlpha ? in.at(x, y) >> 24 : 0;
            uint32_t bytes[4];
            for (int s = 0; s < 4; ++s)
                bytes[s] = uint32_t(std::lround(std::clamp(sum[s] / c.divisor + c.bias * 255, 0.0, 255.0)));
            if (c.preserveAlpha) {
                bytes[0] = alpha;
                out.at(x, y) = nme::premultiply(bytes[0] << 24 | bytes[1] << 16 | bytes[2] << 8 | bytes[3]);
            } else {
                // Premultiplied colour never exceeds its alpha.
                for (int s = 1; s < 4; ++s) bytes[s] = std::min(bytes[s], bytes[0]);
                out.at(x, y) = bytes[0] << 24 | bytes[1] << 16 | bytes[2] << 8 | bytes[3];
            }
        }
    return out;
}

}  // namespace kestrin::svg::render
