/*
 * Registers AUTO and SOFTWARE for scripts, in Context3DRenderMode's order.
 */
#include "kit/display3D/Context3DRenderMode.hpp"

NME_KIT_ENUM_REGISTER(context3DRenderModeEnum, "nme.display3D.Context3DRenderMode", {"AUTO", "SOFTWARE"});
