#pragma once
// nme.display.PixelSnapping: whether bitmaps are placed on whole pixels.
#include "kit/utils/KitEnum.hpp"

namespace nme {
enum class PixelSnapping { Always, Auto, Never };
}
NME_KIT_ENUM(PixelSnapping, pixelSnappingEnum, Auto);
