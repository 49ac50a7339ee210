#pragma once
// nme.display.JointStyle: the corners of stroked lines.
#include "kit/utils/KitEnum.hpp"

namespace nme {
enum class JointStyle { Round, Miter, Bevel };
}
NME_KIT_ENUM(JointStyle, jointStyleEnum, Round);
