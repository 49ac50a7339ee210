/*
 * Fills a Surface with Perlin noise. Four lattices, seeded with seed, seed+1, seed+2 and seed+3,
 * supply the red, green, blue and alpha channels. Each pixel sums several octaves of its lattice's
 * gradient noise, halving the amplitude and doubling the frequency each octave. Fractal mode maps
 * the averaged sum from -1..1 into 0..255; turbulence averages absolute values instead. Stitching
 * makes every octave's lattice wrap at the surface's width and height, measured in that octave's
 * cells.
 */
#include "kit/raster/PerlinNoise.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace nme {

namespace {

// A permutation table shuffled by the seed (Park-Miller steps), doubled to skip wrapping.
struct Lattice {
    std::array<int, 512> perm;
    // Fisher-Yates shuffle of 0..255 driven by Park-Miller steps. A seed that reduces to 0 becomes
    // 1, since the generator would otherwise stay at zero: seeds 0, 1 and 2147483647 all give the
    // same table.
    explicit Lattice(uint32_t seed) {
        uint32_t state = seed % 2147483647u;
        if (state == 0) state = 1;
        std::array<int, 256> p;
        for (int i = 0; i < 256; ++i) p[size_t(i)] = i;
        for (int i = 255; i > 0; --i) {
            state = uint32_t((uint64_t(state) * 16807u) % 2147483647u);
            std::swap(p[size_t(i)], p[state % uint32_t(i + 1)]);
        }
        // Doubling lets perm[perm[a] + b] reach index 510 without masking the sum, since both
        // parts are at most 255.
        for (int i = 0; i < 512; ++i) perm[size_t(i)] = p[size_t(i & 255)];
    }
    // Quintic smoothstep: 0 at t = 0, 1 at t = 1, 0.5 at t = 0.5, with flat first and second
    // derivatives at both ends so neighbouring cells join smoothly.
    static double fade(double t) { return t * t * t * (t * (t * 6 - 15) + 10); }
    // The low three bits of the hash pick one of eight directions (four diagonals, four axes); the
    // result is that direction's dot product with the offset from the corner.
    static double grad(int h, double x, double y) {
        switch (h & 7) {
            case 0:
                return x + y;
            case 1:
                return x - y;
            case 2:
                return -x + y;
            case 3:
                return -x - y;
            case 4:
                return x;
            case 5:
                return -x;
            case 6:
                return y;
            default:
                return -y;
        }
    }
    // Noise in -1..1; with a period > 0 the lattice wraps there (stitching).
    double at(double x, double y, int periodX, int periodY) const {
        // Floor rather than truncation keeps negative coordinates in the right cell: x = -0.25
        // gives cell -1 and dx 0.75.
        double fx = std::floor(x), fy = std::floor(y);
        int xi = int(fx), yi = int(fy);
        double dx = x - fx, dy = y - fy;
        // Wraps into 0..period-1 even for negative v, e.g. v = -1 with period 4 gives 3; the & 255
        // that follows keeps the index inside the table.
        auto wrap = [](int v, int period) { return period > 0 ? ((v % period) + period) % period : v; };
        int x0 = wrap(xi, periodX) & 255, x1 = wrap(xi + 1, periodX) & 255;
        int y0 = wrap(yi, periodY) & 255, y1 = wrap(yi + 1, periodY) & 255;
        auto h = [&](int a, int b) { return perm[size_t(perm[size_t(a)] + b)]; };
        double u = fade(dx), v = fade(dy);
        // Blends the corner contributions along x by u, then along y by v; each offset is measured
        // from its own corner, hence the - 1 terms.
        double top = grad(h(x0, y0), dx, dy) + u * (grad(h(x1, y0), dx - 1, dy) - grad(h(x0, y0), dx, dy));
        double bottom =
            grad(h(x0, y1), dx, dy - 1) + u * (grad(h(x1, y1), dx - 1, dy - 1) - grad(h(x0, y1), dx, dy - 1));
        return (top + v * (bottom - top)) * 0.7071;
    }
};

}  // namespace

void perlinNoise(Surface& s, const PerlinParams& p, bool transparent) {
    // Octaves are held to 1..16; a base smaller than 1e-9 becomes 1, so the 1 / base frequencies
    // stay finite. Negative bases count by their magnitude.
    const int octaves = std::clamp(p.octaves, 1, 16);
    double baseX = std::abs(p.baseX) < 1e-9 ? 1 : std::abs(p.baseX),
           baseY = std::abs(p.baseY) < 1e-9 ? 1 : std::abs(p.baseY);
    // One lattice per channel, so channels differ unless grey.
    std::array<Lattice, 4> lattices{Lattice(uint32_t(p.seed)), Lattice(uint32_t(p.seed) + 1),
                                    Lattice(uint32_t(p.seed) + 2), Lattice(uint32_t(p.seed) + 3)};
    // Octave o samples at 2^o / base with amplitude 2^-o, shifted by its own offset (0 once
    // offsets runs out). The sum is divided by the total amplitude, e.g. 1.5 for two octaves, so
    // it keeps one octave's range.
    auto sample = [&](const Lattice& l, int x, int y) {
        double sum = 0, amplitude = 1, total = 0, fx = 1 / baseX, fy = 1 / baseY;
        for (int o = 0; o < octaves; ++o) {
            double ox = o < int(p.offsets.size()) ? p.offsets[size_t(o)].first : 0;
            double oy = o < int(p.offsets.size()) ? p.offsets[size_t(o)].second : 0;
            // The period is the surface size in this octave's cells, at least 1: a 100-pixel-wide
            // surface with baseX 25 wraps every 4 cells in octave 0 and every 8 in octave 1.
            int periodX = p.stitch ? std::max(1, int(std::lround(s.width * fx))) : 0;
            int periodY = p.stitch ? std::max(1, int(std::lround(s.height * fy))) : 0;
            double n = l.at((x + ox) * fx, (y + oy) * fy, periodX, periodY);
            sum += (p.fractal ? n : std::abs(n)) * amplitude;
            total += amplitude;
            amplitude *= 0.5, fx *= 2, fy *= 2;
        }
        double v = sum / total;
        // Fractal noise is shifted from -1..1 into 0..1; turbulence is already non-negative. The
        // value is then rounded to 0..255, e.g. 0.5 gives 128.
        v = p.fractal ? (v + 1) / 2 : v;
        return uint32_t(std::clamp(v, 0.0, 1.0) * 255 + 0.5);
    };
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) {
            uint32_t r = 0, g = 0, b = 0, a = 255;
            // Grey takes all three colour channels from the first lattice. Otherwise a channel
            // whose bit (1 red, 2 green, 4 blue) is clear stays 0.
            if (p.grayScale) r = g = b = sample(lattices[0], x, y);
            else {
                if (p.channels & 1) r = sample(lattices[0], x, y);
                if (p.channels & 2) g = sample(lattices[1], x, y);
                if (p.channels & 4) b = sample(lattices[2], x, y);
            }
            // Alpha comes from noise only on transparent surfaces with bit 8 set; in every other
            // case it stays 255.
            if ((p.channels & 8) && transparent) a = sample(lattices[3], x, y);
            uint32_t argb = a << 24 | r << 16 | g << 8 | b;
            s.at(x, y) = transparent ? premultiply(argb) : (argb | 0xFF000000u);
        }
}

}  // namespace nme
