/*
 * Registers RGB and LINEAR_RGB, in the order of the InterpolationMethod enumerators.
 */
#include "kit/display/InterpolationMethod.hpp"

NME_KIT_ENUM_REGISTER(interpolationMethodEnum, "nme.display.InterpolationMethod", {"RGB", "LINEAR_RGB"});
