/*
 * Implements the CPU pixel kernels for the filters, working on premultiplied 32-bit pixels with
 * alpha in the top byte. Blurring is separable: on each pass, boxBlur runs boxLine over every row
 * and then boxColumns over the whole surface, each sliding a per-channel running sum. shadowLayer
 * builds a tinted, blurred alpha mask, and composeShadow joins it to the source using per-channel
 * multiplies and saturating adds. applyColorMatrix works on straight colour by unpremultiplying
 * each pixel around the matrix.
 */
#include "kit/filters/FilterKernels.hpp"

#include <algorithm>
#include <cmath>

namespace nme {

int blurRadius(double amount) {
    // NaN, infinities and amounts up to 1 give 0. Otherwise the result is half the amount, capped
    // at kMaxBlur and truncated: 4 gives 2, 5 gives 2 and 1000 gives 127.
    if (!std::isfinite(amount) || amount <= 1) return 0;
    return int(std::min(amount, kMaxBlur) / 2);
}

// One box pass along a row: a running sum per channel over a window of 2r+1 pixels, with
// transparent pixels beyond both ends.
static void boxLine(uint32_t* line, int count, int r, std::vector<uint32_t>& scratch) {
    // The window reads indices -r through count + r, which is count + 2r + 1 slots. The zeroed
    // slots make pixels beyond both ends count as transparent.
    scratch.assign(size_t(count) + 2 * size_t(r) + 1, 0);
    uint32_t* padded = scratch.data() + r;  // padded[-r .. count + r] readable, zero outside
    std::copy_n(line, count, padded);
    const uint32_t width = uint32_t(2 * r + 1), half = width / 2;
    // Reciprocal in 16.16 fixed point: sums stay below 2^17 for r up to 255.
    const uint64_t inv = (uint64_t(1) << 32) / width;
    uint32_t s0 = 0, s1 = 0, s2 = 0, s3 = 0;
    // Primes the window for pixel 0 with indices -r to r.
    for (int i = -r; i <= r; ++i) {
        uint32_t p = padded[i];
        s0 += p & 0xFF, s1 += (p >> 8) & 0xFF, s2 += (p >> 16) & 0xFF, s3 += p >> 24;
    }
    for (int i = 0; i < count; ++i) {
        auto avg = [&](uint32_t sum) { return uint32_t(((sum + half) * inv) >> 32); };
        line[i] = avg(s0) | avg(s1) << 8 | avg(s2) << 16 | avg(s3) << 24;
        // Slides the window by dropping the pixel at i - r and adding the one at i + r + 1. The
        // unsigned subtraction may wrap for a moment, but the sum ends correct because the true
        // total is never negative.
        uint32_t out = padded[i - r], in = padded[i + r + 1];
        s0 += (in & 0xFF) - (out & 0xFF);
        s1 += ((in >> 8) & 0xFF) - ((out >> 8) & 0xFF);
        s2 += ((in >> 16) & 0xFF) - ((out >> 16) & 0xFF);
        s3 += (in >> 24) - (out >> 24);
    }
}

// The vertical pass, row by row: one running sum per column and channel keeps the reads in
// memory order instead of striding down each column.
static void boxColumns(Surface& s, int r, std::vector<uint32_t>& original, std::vector<uint32_t>& sums) {
    const int w = s.width, h = s.height;
    // Copies the unblurred rows, because output rows are overwritten while later windows still
    // need the originals.
    original = s.pixels;
    sums.assign(size_t(w) * 4, 0);
    // Rows outside the surface return null and add nothing, so they count as transparent.
    auto row = [&](int y) -> const uint32_t* { return y >= 0 && y < h ? original.data() + size_t(y) * w : nullptr; };
    auto add = [&](const uint32_t* line, int sign) {
        if (!line) return;
        for (int x = 0; x < w; ++x) {
            uint32_t p = line[x];
            uint32_t* sum = sums.data() + size_t(x) * 4;
            // A sign of -1 becomes 2^32 - 1, so the multiply subtracts modulo 2^32 and the sums
            // return to their true non-negative values.
            sum[0] += uint32_t(sign) * (p & 0xFF), sum[1] += uint32_t(sign) * ((p >> 8) & 0xFF);
            sum[2] += uint32_t(sign) * ((p >> 16) & 0xFF), sum[3] += uint32_t(sign) * (p >> 24);
        }
    };
    for (int y = -r; y <= r; ++y) add(row(y), 1);
    const uint32_t width = uint32_t(2 * r + 1), half = width / 2;
    const uint64_t inv = (uint64_t(1) << 32) / width;
    auto avg = [&](uint32_t sum) { return uint32_t(((sum + half) * inv) >> 32); };
    // Each output row is written from the current sums. The window then moves down one row by
    // removing row y - r and adding row y + r + 1.
    for (int y = 0; y < h; ++y) {
        uint32_t* out = s.row(y);
        for (int x = 0; x < w; ++x) {
            const uint32_t* sum = sums.data() + size_t(x) * 4;
            out[x] = avg(sum[0]) | avg(sum[1]) << 8 | avg(sum[2]) << 16 | avg(sum[3]) << 24;
        }
        add(row(y - r), -1);
        add(row(y + r + 1), 1);
    }
}

void boxBlur(Surface& s, int rx, int ry, int passes) {
    // Passes are capped at 15. An empty surface or zero passes leaves the surface untouched, and a
    // zero radius skips that axis. Each pass blurs rows first, then columns, reusing the two
    // scratch buffers.
    passes = std::min(passes, 15);
    if (s.empty() || passes <= 0) return;
    std::vector<uint32_t> scratch, sums;
    for (int pass = 0; pass < passes; ++pass) {
        if (rx > 0)
            for (int y = 0; y < s.height; ++y) boxLine(s.row(y), s.width, rx, scratch);
        if (ry > 0) boxColumns(s, ry, scratch, sums);
    }
}

Surface padded(const Surface& src, const Margins& m) {
    // The surface grows by the margins, and the source is copied row by row starting at (left,
    // top).
    Surface out(src.width + m.left + m.right, src.height + m.top + m.bottom);
    for (int y = 0; y < src.height; ++y) std::copy_n(src.row(y), src.width, out.row(y + m.top) + m.left);
    return out;
}

Surface shadowLayer(const Surface& src, double dx, double dy, int rx, int ry, int passes, double strength, uint32_t rgb,
                    double alpha, bool inner) {
    Surface layer(src.width, src.height);
    // The layer keeps the source size and reads each pixel's alpha from (x - ox, y - oy), which
    // moves the mask by the rounded offset. Points outside the source count as 0, which inner
    // turns into 255.
    int ox = int(std::lround(dx)), oy = int(std::lround(dy));
    for (int y = 0; y < src.height; ++y)
        for (int x = 0; x < src.width; ++x) {
            int sx = x - ox, sy = y - oy;
            uint32_t a = src.contains(sx, sy) ? src.at(sx, sy) >> 24 : 0;
            if (inner) a = 255 - a;
            layer.at(x, y) = a << 24;
        }
    boxBlur(layer, rx, ry, passes);
    // For example, strength 2 with alpha 0.5 keeps a blurred alpha of 100 at 100, while strength 3
    // with alpha 1 gives 300, clamped to 255. A negative strength counts as 0.
    double gain = std::max(0.0, strength) * std::clamp(alpha, 0.0, 1.0);
    uint32_t r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    for (auto& p : layer.pixels) {
        uint32_t a = uint32_t(std::min(255.0, (p >> 24) * gain) + 0.5);
        p = premultiply(a << 24 | r << 16 | g << 8 | b);
    }
    return layer;
}

static inline uint32_t scaleBy(uint32_t p, uint32_t a) {
    auto mul = [a](uint32_t c) {
        // Divides by 255 with rounding: for c = a = 255, t = 65153 and (65153 + 254) >> 8 = 255.
        uint32_t t = c * a + 0x80;
        return (t + (t >> 8)) >> 8;
    };
    return mul(p >> 24) << 24 | mul((p >> 16) & 0xFF) << 16 | mul((p >> 8) & 0xFF) << 8 | mul(p & 0xFF);
}
static inline uint32_t sumClamped(uint32_t a, uint32_t b) {
    uint32_t out = 0;
    // Adds channel by channel and saturates at 255 instead of carrying into the next channel.
    for (int c = 0; c < 32; c += 8) out |= std::min<uint32_t>(255, ((a >> c) & 0xFF) + ((b >> c) & 0xFF)) << c;
    return out;
}
static inline uint32_t over(uint32_t top, uint32_t bottom) {
    // Premultiplied source-over: the top pixel plus the bottom scaled by the top's remaining
    // transparency.
    return sumClamped(top, scaleBy(bottom, 255 - (top >> 24)));
}

Surface composeShadow(const Surface& src, const Surface& shadow, bool inner, bool knockout, bool hideObject) {
    Surface out(src.width, src.height);
    // Expects src and shadow to be the same size, as shadowLayer's output for the padded source
    // is.
    for (size_t i = 0; i < out.pixels.size(); ++i) {
        uint32_t s = src.pixels[i], sh = shadow.pixels[i], sa = s >> 24;
        // With inner set, knockout or hideObject leaves only the masked shadow; otherwise the
        // masked shadow is drawn over the source.
        if (inner) {
            uint32_t inside = scaleBy(sh, sa);  // the shadow only where the object is
            out.pixels[i] = knockout ? inside : hideObject ? inside : over(inside, s);
        } else {
            // For an outer shadow, knockout keeps the shadow only where the object is absent and
            // hideObject keeps the whole shadow. Otherwise the source is drawn over the shadow.
            uint32_t outside = knockout ? scaleBy(sh, 255 - sa) : sh;
            out.pixels[i] = (knockout || hideObject) ? outside : over(s, outside);
        }
    }
    return out;
}

void applyColorMatrix(Surface& s, const std::array<double, 20>& m) {
    for (auto& p : s.pixels) {
        uint32_t argb = unpremultiply(p);
        double r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF, a = argb >> 24;
        auto row = [&](int k) {
            double v = m[size_t(k)] * r + m[size_t(k + 1)] * g + m[size_t(k + 2)] * b + m[size_t(k + 3)] * a +
                       m[size_t(k + 4)];
            return uint32_t(std::clamp(v, 0.0, 255.0) + 0.5);
        };
        // Rows start at 0, 5, 10 and 15 for R, G, B and A. An identity matrix with m[4] = 50 adds
        // 50 to red, clamped to 255, before the pixel is premultiplied again.
        p = premultiply(row(15) << 24 | row(0) << 16 | row(5) << 8 | row(10));
    }
}

}  // namespace nme
