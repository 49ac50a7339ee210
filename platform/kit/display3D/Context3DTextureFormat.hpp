#pragma once
// nme.display3D.Context3DTextureFormat: pixel formats of GPU textures.
#include "kit/utils/KitEnum.hpp"

namespace nme {
enum class Context3DTextureFormat { Bgra, Compressed, CompressedAlpha };
}
NME_KIT_ENUM(Context3DTextureFormat, context3DTextureFormatEnum, Bgra);
