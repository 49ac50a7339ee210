#include "kit/display/BlendMode.hpp"

NME_KIT_ENUM_REGISTER(blendModeEnum, "nme.display.BlendMode",
                      {"ADD", "ALPHA", "DARKEN", "DIFFERENCE", "ERASE", "HARDLIGHT", "INVERT", "LAYER", "LIGHTEN",
                       "MULTIPLY", "NORMAL", "OVERLAY", "SCREEN", "SUBTRACT", "SHADER"});
