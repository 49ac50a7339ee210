/*
 * Registers GradientType with the runtime, its names following the enum's order.
 */
#include "kit/display/GradientType.hpp"

NME_KIT_ENUM_REGISTER(gradientTypeEnum, "nme.display.GradientType", {"RADIAL", "LINEAR"});
