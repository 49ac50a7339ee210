#pragma once
// Turns a Paint into a Cairo source in the current user space.
#include "kit/raster/VectorStyle.hpp"

namespace nme {

// Sets `paint` as the source of `cr`; `extraAlpha` multiplies its alpha. A bitmap paint over an
// empty image sets a transparent source.
void setCairoSource(cairo_t* cr, const Paint& paint, double extraAlpha = 1);

// A Cairo pattern over an image's pixels, or null for an empty image. The caller destroys it.
cairo_pattern_t* createImagePattern(const ImageSource& image, const Affine& imageToUser, bool repeat, bool smooth);

}  // namespace nme
