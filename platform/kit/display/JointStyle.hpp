#pragma once
// nme.display.JointStyle: the corners of stroked lines, as the script enumeration of the vector
// style's JointStyle.
#include "kit/raster/VectorStyle.hpp"
#include "kit/utils/KitEnum.hpp"

NME_KIT_ENUM(JointStyle, jointStyleEnum, Round);
