#pragma once
// nme.display.StageQuality: the stage's rendering quality.
#include "kit/utils/KitEnum.hpp"

namespace nme {
enum class StageQuality { Low, Medium, High, Best };
}
NME_KIT_ENUM(StageQuality, stageQualityEnum, High);
