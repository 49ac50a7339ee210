#pragma once
// nme.display3D.Context3DMipFilter: mipmap selection of texture samplers.
#include "kit/utils/KitEnum.hpp"

namespace nme {
enum class Context3DMipFilter { Miplinear, Mipnearest, Mipnone };
}
NME_KIT_ENUM(Context3DMipFilter, context3DMipFilterEnum, Mipnone);
