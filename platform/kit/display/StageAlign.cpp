/*
 * Registers the eight alignment names in the same order as StageAlign's members.
 */
#include "kit/display/StageAlign.hpp"

NME_KIT_ENUM_REGISTER(stageAlignEnum, "nme.display.StageAlign",
                      {"TOP_RIGHT", "TOP_LEFT", "TOP", "RIGHT", "LEFT", "BOTTOM_RIGHT", "BOTTOM_LEFT", "BOTTOM"});
