/*
 * Registers the three mip filter names for scripts, in Context3DMipFilter's order.
 */
#include "kit/display3D/Context3DMipFilter.hpp"

NME_KIT_ENUM_REGISTER(context3DMipFilterEnum, "nme.display3D.Context3DMipFilter",
                      {"MIPLINEAR", "MIPNEAREST", "MIPNONE"});
