#pragma once
// format.svg.BitmapFill: the bitmap fill of a pattern element, with the pattern's own geometry.
// The renderer re-bases it on each path's matrix just before the fill.
#include "svg/gfx/BitmapFill.hpp"

namespace kestrin::svg::gfx {

class PatternFill : public BitmapFill {
    RT_CLASS(PatternFill)
public:
    rt::Ref<nme::Matrix> fillMatrix = rt::make<nme::Matrix>();  // the pattern's own transform
    double x1 = 0, y1 = 0;  // origin
    double x2 = 0, y2 = 0;  // the direction from the origin to this point rotates the pattern

    // matrix = rotation towards (x2, y2), then the origin, then fillMatrix, then the path matrix.
    void updateMatrix(const nme::geom::Affine& pathMatrix);
};

}  // namespace kestrin::svg::gfx
