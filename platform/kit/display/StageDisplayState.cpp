/*
 * Registers the three display state names in StageDisplayState's member order.
 */
#include "kit/display/StageDisplayState.hpp"

NME_KIT_ENUM_REGISTER(stageDisplayStateEnum, "nme.display.StageDisplayState",
                      {"FULL_SCREEN", "FULL_SCREEN_INTERACTIVE", "NORMAL"});
