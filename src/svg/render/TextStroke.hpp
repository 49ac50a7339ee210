#pragma once
// The stroke of drawn text, from its coverage: the band within half the stroke width of the
// glyphs' edges (the coverage widened by that much, less the coverage narrowed by it), in the
// stroke's colour. The kit's text gives coverage, not outlines.
#include <cstdint>

#include "kit/display/BitmapData.hpp"

namespace kestrin::svg::render {

// A bitmap of the size of `glyphs`, whose alpha is the band at `halfWidth` pixels around the
// glyphs' edges, coloured 0xRRGGBB. The glyphs need halfWidth pixels of room at every side.
rt::Ref<nme::BitmapData> textStrokeBand(nme::BitmapData& glyphs, double halfWidth, int rgb);

}  // namespace kestrin::svg::render
