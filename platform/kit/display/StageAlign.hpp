#pragma once
// nme.display.StageAlign: where the stage sits in a larger window.
#include "kit/utils/KitEnum.hpp"

namespace nme {
enum class StageAlign { TopRight, TopLeft, Top, Right, Left, BottomRight, BottomLeft, Bottom };
}
NME_KIT_ENUM(StageAlign, stageAlignEnum, TopLeft);
