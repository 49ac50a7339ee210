#pragma once
// format.gfx.LineStyle: the stroke record handed to Gfx.lineStyle.
#include "runtime/core/Class.hpp"
#include "svg/gfx/DrawEnums.hpp"

namespace kestrin::svg::gfx {

class LineStyle : public rt::Object {
    RT_CLASS(LineStyle)
public:
    double thickness = 1.0;
    int color = 0;
    double alpha = 1.0;
    bool pixelHinting = false;
    int scaleMode = scaleMode::NORMAL;  // indices of the kit's enumerations, kNoValue for null
    int capsStyle = caps::ROUND;
    int jointStyle = joint::ROUND;
    double miterLimit = 3.0;
};

}  // namespace kestrin::svg::gfx
