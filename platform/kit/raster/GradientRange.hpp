#pragma once
// Gradient space kept inside the rasteriser's reach: Cairo hands each painted pixel's place in
// the pattern's space to pixman as 16.16 fixed point, and a pixel farther than 32768 units from
// the pattern's origin is left unpainted. A gradient spans 2 x Gradient::kHalfSize units, so a
// shape some 20 gradient lengths from a gradient's start would go blank.
#include "kit/geom/GeomMath.hpp"
#include "kit/raster/VectorStyle.hpp"

namespace nme {

struct GradientPlacement {
    Affine toUser;  // the pattern's space to user space
    double scale = 1;  // the pattern's geometry is Gradient::kHalfSize times this
};

// True when every point of `area` lies within reach of the gradient's own pattern space.
bool withinReach(const Gradient& g, const geom::Box& area);

// Where to lay the gradient's pattern so that `area` (in user space) maps near its origin: a
// linear gradient moves across its vector freely, and along it by whole periods when it repeats
// or reflects, which paints the same colours; what still lies too far is reached by shrinking
// the pattern's units.
GradientPlacement placeInRange(const Gradient& g, const geom::Box& area);

}  // namespace nme
