#pragma once
// nme.display3D.Context3DVertexBufferFormat: the layout of one vertex attribute.
#include "kit/utils/KitEnum.hpp"

namespace nme {
enum class Context3DVertexBufferFormat { Bytes4, Float1, Float2, Float3, Float4 };
}
NME_KIT_ENUM(Context3DVertexBufferFormat, context3DVertexBufferFormatEnum, Float4);
