/*
 * Registers CLAMP and REPEAT for scripts, in Context3DWrapMode's order.
 */
#include "kit/display3D/Context3DWrapMode.hpp"

NME_KIT_ENUM_REGISTER(context3DWrapModeEnum, "nme.display3D.Context3DWrapMode", {"CLAMP", "REPEAT"});
