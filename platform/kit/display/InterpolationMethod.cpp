#include "kit/display/InterpolationMethod.hpp"

NME_KIT_ENUM_REGISTER(interpolationMethodEnum, "nme.display.InterpolationMethod", {"LINEAR_RGB", "RGB"});
