#pragma once
// nme.display.StageDisplayState: windowed or full screen.
#include "kit/utils/KitEnum.hpp"

namespace nme {
enum class StageDisplayState { FullScreen, FullScreenInteractive, Normal };
}
NME_KIT_ENUM(StageDisplayState, stageDisplayStateEnum, Normal);
