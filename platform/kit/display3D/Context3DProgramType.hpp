#pragma once
// nme.display3D.Context3DProgramType: the shader stage a program constant goes to.
#include "kit/utils/KitEnum.hpp"

namespace nme {
enum class Context3DProgramType { Vertex, Fragment };
}
NME_KIT_ENUM(Context3DProgramType, context3DProgramTypeEnum, Vertex);
