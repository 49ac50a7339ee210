#pragma once
// nme.display.InterpolationMethod: the colour space gradients are blended in.
#include "kit/utils/KitEnum.hpp"

namespace nme {
enum class InterpolationMethod { LinearRgb, Rgb };
}
NME_KIT_ENUM(InterpolationMethod, interpolationMethodEnum, Rgb);
