/*
 * Registers the six texture filter names for scripts, in Context3DTextureFilter's order.
 */
#include "kit/display3D/Context3DTextureFilter.hpp"

NME_KIT_ENUM_REGISTER(context3DTextureFilterEnum, "nme.display3D.Context3DTextureFilter",
                      {"LINEAR", "NEAREST", "ANISOTROPIC2X", "ANISOTROPIC4X", "ANISOTROPIC8X", "ANISOTROPIC16X"});
