/*
 * Registers VERTEX and FRAGMENT for scripts, in Context3DProgramType's order.
 */
#include "kit/display3D/Context3DProgramType.hpp"

NME_KIT_ENUM_REGISTER(context3DProgramTypeEnum, "nme.display3D.Context3DProgramType", {"VERTEX", "FRAGMENT"});
