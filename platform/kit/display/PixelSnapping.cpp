#include "kit/display/PixelSnapping.hpp"

NME_KIT_ENUM_REGISTER(pixelSnappingEnum, "nme.display.PixelSnapping", {"ALWAYS", "AUTO", "NEVER"});
