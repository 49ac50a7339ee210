#pragma once
// nme.display.CapsStyle: the ends of stroked lines.
#include "kit/utils/KitEnum.hpp"

namespace nme {
enum class CapsStyle { Round, None, Square };
}
NME_KIT_ENUM(CapsStyle, capsStyleEnum, Round);
