#pragma once
// nme.display3D.Context3DWrapMode: how texture coordinates outside 0..1 are sampled.
#include "kit/utils/KitEnum.hpp"

namespace nme {
enum class Context3DWrapMode { Clamp, Repeat };
}
NME_KIT_ENUM(Context3DWrapMode, context3DWrapModeEnum, Clamp);
