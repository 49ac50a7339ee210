#pragma once
// The filter primitives that make or move pixels by more than a colour function: noise,
// displacement, convolution and lighting, with what each reads from its element.
#include <string>
#include <vector>

#include "kit/geom/GeomMath.hpp"
#include "kit/raster/Surface.hpp"

namespace kestrin::svg::render {

struct Turbulence {
    double baseX = 0, baseY = 0;  // base frequencies, per user unit
    int octaves = 1;
    double seed = 0;
    bool stitch = false;  // stitchTiles="stitch"
    bool fractal = false;  // type="fractalNoise", else turbulence
};

struct Displacement {
    double scale = 0;  // in primitive units
    int xChannel = 3, yChannel = 3;  // 0..3: R, G, B, A
};

struct Convolution {
    int orderX = 3, orderY = 3;
    std::vector<double> kernel;  // orderX * orderY values, rows first
    double divisor = 1, bias = 0;
    int targetX = 1, targetY = 1;
    enum class Edge { Duplicate, Wrap, None } edge = Edge::Duplicate;
    bool preserveAlpha = false;
};

struct Lighting {
    bool specular = false;  // feSpecularLighting, else feDiffuseLighting
    double surfaceScale = 1, constant = 1, exponent = 1;  // the primitive's constant and exponent
    uint32_t color = 0xFFFFFF;  // lighting-color, straight sRGB as read
    enum class Source { Distant, Point, Spot } source = Source::Distant;
    double azimuth = 0, elevation = 0;  // distant, in degrees
    double x = 0, y = 0, z = 0;  // point and spot, in primitive units
    double atX = 0, atY = 0, atZ = 0;  // spot: where it points
    double spotExponent = 1;
    double coneAngle = 180;  // spot: degrees off its axis that it reaches; 180 is no cone
};

// The surface the input's alpha makes, lit: `toPixels` places the light's position in pixels.
nme::Surface lit(const nme::Surface& in, const Lighting& l, const nme::geom::Affine& toPixels);

// The noise over a w x h grid whose pixels `pixelsToUser` maps to user space, stitched (if
// asked) over `tile` in user space: straight colour in the filter's colour space, premultiplied.
nme::Surface turbulence(const Turbulence& t, int width, int height, const nme::geom::Affine& pixelsToUser,
                        const nme::geom::Box& tile);

// `in` with each pixel taken from where `map` moves it: by `scale` pixels times a channel of
// the map (straight, less a half) along each axis.
nme::Surface displaced(const nme::Surface& in, const nme::Surface& map, const Displacement& d, double scaleX,
                       double scaleY);

// The kernel's weighted sum around each pixel.
nme::Surface convolved(const nme::Surface& in, const Convolution& c);

}  // namespace kestrin::svg::render
