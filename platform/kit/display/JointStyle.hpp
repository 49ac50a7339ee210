#pragma once
// nme.display.JointStyle: the corners of stroked lines.
#include "kit/utils/KitEnum.hpp"

namespace nme {
enum class JointStyle { Miter, Round, Bevel };
}
NME_KIT_ENUM(JointStyle, jointStyleEnum, Round);
