#pragma once
// nme.display.CapsStyle: the ends of stroked lines, as the script enumeration of the vector
// style's CapsStyle.
#include "kit/raster/VectorStyle.hpp"
#include "kit/utils/KitEnum.hpp"

NME_KIT_ENUM(CapsStyle, capsStyleEnum, Round);
