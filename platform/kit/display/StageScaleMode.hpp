#pragma once
// nme.display.StageScaleMode: how the stage fits the window.
#include "kit/utils/KitEnum.hpp"

namespace nme {
enum class StageScaleMode { ShowAll, NoScale, NoBorder, ExactFit };
}
NME_KIT_ENUM(StageScaleMode, stageScaleModeEnum, NoScale);
