/*
 * Declares two plain and four anisotropic sampling filters and binds the enum to the name table
 * registered in the .cpp file.
 */
#pragma once
// nme.display3D.Context3DTextureFilter: texture sampling filters.
#include "kit/utils/KitEnum.hpp"

namespace nme {
enum class Context3DTextureFilter { Linear, Nearest, Anisotropic2x, Anisotropic4x, Anisotropic8x, Anisotropic16x };
}
NME_KIT_ENUM(Context3DTextureFilter, context3DTextureFilterEnum, Linear);
