#pragma once
// nme.display3D.Context3DRenderMode: whether a GPU context may fall back to software.
#include "kit/utils/KitEnum.hpp"

namespace nme {
enum class Context3DRenderMode { Auto, Software };
}
NME_KIT_ENUM(Context3DRenderMode, context3DRenderModeEnum, Auto);
