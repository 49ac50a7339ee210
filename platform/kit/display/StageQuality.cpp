/*
 * Registers the four quality names in StageQuality's member order.
 */
#include "kit/display/StageQuality.hpp"

NME_KIT_ENUM_REGISTER(stageQualityEnum, "nme.display.StageQuality", {"LOW", "MEDIUM", "HIGH", "BEST"});
