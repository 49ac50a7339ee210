#pragma once
// nme.display.InterpolationMethod: the colour space gradients are blended in.
#include "kit/utils/KitEnum.hpp"

namespace nme {
enum class InterpolationMethod { Rgb, LinearRgb };
}
NME_KIT_ENUM(InterpolationMethod, interpolationMethodEnum, Rgb);
