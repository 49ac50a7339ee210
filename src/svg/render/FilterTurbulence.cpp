// feTurbulence: Perlin's lattice noise as SVG defines it (its seeded generator, gradient tables
// and stitching), summed over octaves as fractal noise or turbulence.
#include <algorithm>
#include <array>
#include <cmath>

#include "svg/render/FilterChain.hpp"
#include "svg/render/FilterPrimitives.hpp"

namespace kestrin::svg::render {

namespace {

// kPerlinN is added to every lattice coordinate before it is cut to a whole cell, so that usual
// coordinates stay positive.
constexpr int kSize = 0x100, kMask = 0xff;
constexpr double kPerlinN = 0x1000;
// Octaves past this add less than a level of 255 each: more are not drawn.
constexpr int kMaxOctaves = 12;

// The lattice of one seed: a permutation and a unit gradient per point and channel.
struct Lattice {
    std::array<int, kSize + kSize + 2> selector{};
    std::array<std::array<std::array<double, 2>, kSize + kSize + 2>, 4> gradient{};

    // The seed is first brought into 1 .. kM-1. For example, seed 0 becomes 1 and seed -5 becomes
    // 6. random() then steps by Schrage's method: kA * kQ + kR equals kM, so no product overflows
    // a 32-bit signed range.
    explicit Lattice(long seed) {
        constexpr long kM = 2147483647, kA = 16807, kQ = 127773, kR = 2836;
        if (seed <= 0) seed = -(seed % (kM - 1)) + 1;
        if (seed > kM - 1) seed = kM - 1;
        auto random = [&] {
            seed = kA * (seed % kQ) - kR * (seed / kQ);
            if (seed <= 0) seed += kM;
            return seed;
        };
        // For each of the four channels, each of the 256 gradients gets components (r % 512 - 256)
        // / 256, which lies in [-1, 255/256]. The gradient is then scaled to unit length, and a
        // zero vector stays zero. The order in which random() is drawn fixes the output for a
        // seed: gradients come first, then the shuffle.
        for (auto& channel : gradient)
            for (int i = 0; i < kSize; ++i) {
                selector[size_t(i)] = i;
                for (double& v : channel[size_t(i)]) v = double((random() % (kSize + kSize)) - kSize) / kSize;
                const double s = std::hypot(channel[size_t(i)][0], channel[size_t(i)][1]);
                if (s > 0) channel[size_t(i)][0] /= s, channel[size_t(i)][1] /= s;
            }
        // This shuffles the selector with the same generator, continuing after the gradients.
        for (int i = kSize - 1; i > 0; --i) {
            const int j = int(random() % kSize);
            std::swap(selector[size_t(i)], selector[size_t(j)]);
        }
        // Copying entries 0..257 to 256..513 lets noise() index selector[i + by1] (at most 255 +
        // 255) without masking again.
        for (size_t i = 0; i < kSize + 2; ++i) {
            selector[kSize + i] = selector[i];
            for (auto& channel : gradient) channel[kSize + i] = channel[i];
        }
    }
};

struct Stitch {
    int width, height, wrapX, wrapY;
};

// The lattice cell of a coordinate and the offset into it; far coordinates wrap, as the
// lattice repeats every 256 cells anyway.
void cell(double v, int& cell0, double& offset) {
    double t = v + kPerlinN;
    // A coordinate too large or not finite is folded with fmod into [256, 512), or set to 0 if it
    // is not finite. This keeps int(t) in range.
    if (!(std::abs(t) < 1e9)) t = std::isfinite(t) ? std::fmod(t, double(kSize)) + kSize : 0;
    const int whole = int(t);
    cell0 = whole;
    offset = t - whole;
}

double noise(const Lattice& l, int channel, double x, double y, const Stitch* stitch) {
    int bx0, by0;
    double rx0, ry0;
    cell(x, bx0, rx0);
    cell(y, by0, ry0);
    int bx1 = bx0 + 1, by1 = by0 + 1;
    // With stitching, a cell index that reaches the wrap column or row is moved back by the tile's
    // size in cells. This makes the noise repeat over the tile. Masking to 0..255 happens only
    // after this.
    if (stitch) {
        if (bx0 >= stitch->wrapX) bx0 -= stitch->width;
        if (bx1 >= stitch->wrapX) bx1 -= stitch->width;
        if (by0 >= stitch->wrapY) by0 -= stitch->height;
        if (by1 >= stitch->wrapY) by1 -= stitch->height;
    }
    bx0 &= kMask, bx1 &= kMask, by0 &= kMask, by1 &= kMask;
    const double rx1 = rx0 - 1, ry1 = ry0 - 1;
    const int i = l.selector[size_t(bx0)], j = l.selector[size_t(bx1)];
    const auto& g = l.gradient[size_t(channel)];
    auto dot = [&](int b, double rx, double ry) { return rx * g[size_t(b)][0] + ry * g[size_t(b)][1]; };
    // The fade curve is 3t² − 2t³. It gives weight 0 at t = 0, 1 at t = 1 and 0.5 at t = 0.5.
    auto curve = [](double t) { return t * t * (3 - 2 * t); };
    auto lerp = [](double t, double a, double b) { return a + t * (b - a); };
    const double sx = curve(rx0), sy = curve(ry0);
    // This is a bilinear blend of the four corner gradients, each dotted with the offset from its
    // corner.
    const double a = lerp(sx, dot(l.selector[size_t(i + by0)], rx0, ry0), dot(l.selector[size_t(j + by0)], rx1, ry0));
    const double b = lerp(sx, dot(l.selector[size_t(i + by1)], rx0, ry1), dot(l.selector[size_t(j + by1)], rx1, ry1));
    return lerp(sy, a, b);
}

// A base frequency moved to the nearest that repeats over the tile.
double stitchedFrequency(double frequency, double tile) {
    // For example, with tile 10 and frequency 0.25, tile * f = 2.5, so lo = 0.2 and hi = 0.3. Then
    // f / lo = 1.25 and hi / f = 1.2, so 0.3 is chosen. If lo is 0, hi is always taken.
    if (frequency == 0 || !(tile > 0)) return frequency;
    const double lo = std::floor(tile * frequency) / tile, hi = std::ceil(tile * frequency) / tile;
    return lo > 0 && frequency / lo < hi / frequency ? lo : hi;
}

}  // namespace

nme::Surface turbulence(const Turbulence& t, int width, int height, const nme::geom::Affine& pixelsToUser,
                        const nme::geom::Box& tile) {
    nme::Surface out(width, height);
    // A negative or NaN base frequency, or fewer than one octave, leaves the output all
    // transparent.
    if (!(t.baseX >= 0) || !(t.baseY >= 0) || t.octaves < 1) return out;  // in error: transparent
    const Lattice lattice(long(std::clamp(t.seed, -2e9, 2e9)));
    double fx = t.baseX, fy = t.baseY;
    Stitch first{};
    if (t.stitch) {
        fx = stitchedFrequency(fx, tile.width);
        fy = stitchedFrequency(fy, tile.height);
        auto whole = [](double v) { return int(std::clamp(v, -1e8, 1e8)); };
        // width is the tile's width in lattice cells, rounded. wrapX is the first cell past the
        // tile, in the same offset coordinates that cell() produces.
        first.width = whole(tile.width * fx + 0.5);
        first.wrapX = whole(tile.x * fx + kPerlinN + first.width);
        first.height = whole(tile.height * fy + 0.5);
        first.wrapY = whole(tile.y * fy + kPerlinN + first.height);
    }
    const int octaves = std::min(t.octaves, kMaxOctaves);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const nme::geom::Vec2 at = pixelsToUser.map(x, y);
            double channels[4];
            for (int c = 0; c < 4; ++c) {
                // Each channel restarts from the first octave's stitch, because the loop doubles
                // the stitch values in place.
                Stitch stitch = first;
                double sum = 0, vx = at.x * fx, vy = at.y * fy, ratio = 1;
                for (int o = 0; o < octaves; ++o) {
                    const double n = noise(lattice, c, vx, vy, t.stitch ? &stitch : nullptr);
                    sum += (t.fractal ? n : std::abs(n)) / ratio;
                    vx *= 2, vy *= 2, ratio *= 2;
                    stitch.width *= 2;
                    // The wrap is doubled about the kPerlinN offset, not about zero. This keeps it
                    // at the tile's end in the doubled lattice coordinates.
                    stitch.wrapX = int(2 * double(stitch.wrapX) - kPerlinN);
                    stitch.height *= 2;
                    stitch.wrapY = int(2 * double(stitch.wrapY) - kPerlinN);
                }
                // Fractal noise maps about [-1, 1] to [0, 255], so a sum of 0 becomes 127.5 and
                // rounds to 128. Turbulence sums absolute values, so it only scales by 255.
                channels[c] = std::clamp(t.fractal ? (sum * 255 + 255) / 2 : sum * 255, 0.0, 255.0);
            }
            auto byte = [](double v) { return uint32_t(std::lround(v)); };
            // Channels 0..2 are red, green and blue, and channel 3 is alpha. The straight colour
            // is premultiplied once here.
            out.at(x, y) = nme::premultiply(byte(channels[3]) << 24 | byte(channels[0]) << 16 | byte(channels[1]) << 8 |
                                            byte(channels[2]));
        }
    return out;
}

}  // namespace kestrin::svg::render
