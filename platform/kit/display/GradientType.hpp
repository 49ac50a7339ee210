#pragma once
// nme.display.GradientType: linear or radial gradient fills.
#include "kit/utils/KitEnum.hpp"

namespace nme {
enum class GradientType { Radial, Linear };
}
NME_KIT_ENUM(GradientType, gradientTypeEnum, Linear);
