#pragma once
// nme.display.LineScaleMode: how strokes follow the scale of their object.
#include "kit/utils/KitEnum.hpp"

namespace nme {
enum class LineScaleMode { Normal, None, Vertical, Horizontal, Opengl };
}
NME_KIT_ENUM(LineScaleMode, lineScaleModeEnum, Normal);
