#pragma once
// Perlin gradient noise over a Surface, as BitmapData.perlinNoise draws it.
#include <vector>

#include "kit/raster/Surface.hpp"

namespace nme {

struct PerlinParams {
    double baseX = 1, baseY = 1;  // feature size in pixels per axis
    int octaves = 1;
    int seed = 0;
    bool stitch = false;  // tiles seamlessly at the surface's edges
    bool fractal = true;  // fractal sum; false: turbulence (sum of absolute values)
    int channels = 7;  // BitmapDataChannel bits
    bool grayScale = false;
    std::vector<std::pair<double, double>> offsets;  // per octave, in pixels
};

void perlinNoise(Surface& s, const PerlinParams& p, bool transparent);

}  // namespace nme
