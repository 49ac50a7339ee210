#pragma once
// CPU filter kernels on premultiplied Surfaces, shared by BitmapData.applyFilter and the
// renderer's filter passes.
#include <array>

#include "kit/raster/Surface.hpp"

namespace nme {

struct Margins {
    int left = 0, top = 0, right = 0, bottom = 0;
};

// Box blur: `passes` box passes of width 2r+1 per axis approach a Gaussian (at most 15, none
// for 0). Blurs in place; pixels beyond the edges count as transparent.
void boxBlur(Surface& s, int radiusX, int radiusY, int passes);
// The radius of the box that a blur amount (total width in pixels) stands for. Amounts past
// kMaxBlur blur as much as it does, so a huge one cannot make the frame's work unbounded.
inline constexpr double kMaxBlur = 255;
int blurRadius(double amount);

// `src` placed on a larger transparent canvas.
Surface padded(const Surface& src, const Margins& m);

// Shadow or glow of `src` (already padded): its alpha (inverted when `inner`), moved by
// (dx, dy), blurred, scaled by strength and tinted with rgb/alpha.
Surface shadowLayer(const Surface& src, double dx, double dy, int radiusX, int radiusY, int passes, double strength,
                    uint32_t rgb, double alpha, bool inner);

// Combines a source with its shadow as the drop-shadow and glow filters do.
Surface composeShadow(const Surface& src, const Surface& shadow, bool inner, bool knockout, bool hideObject);

// A 4x5 colour matrix on straight RGBA (offsets in 0..255).
void applyColorMatrix(Surface& s, const std::array<double, 20>& m);

}  // namespace nme
