/*
 * Registers the four scale mode names in StageScaleMode's member order; Stage's scale mode getter
 * and setter convert through this table.
 */
#include "kit/display/StageScaleMode.hpp"

NME_KIT_ENUM_REGISTER(stageScaleModeEnum, "nme.display.StageScaleMode",
                      {"SHOW_ALL", "NO_SCALE", "NO_BORDER", "EXACT_FIT"});
