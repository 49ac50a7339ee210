/*
 * Registers BGRA, COMPRESSED and COMPRESSED_ALPHA for scripts, in Context3DTextureFormat's order.
 */
#include "kit/display3D/Context3DTextureFormat.hpp"

NME_KIT_ENUM_REGISTER(context3DTextureFormatEnum, "nme.display3D.Context3DTextureFormat",
                      {"BGRA", "COMPRESSED", "COMPRESSED_ALPHA"});
