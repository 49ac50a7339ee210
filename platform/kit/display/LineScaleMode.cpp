#include "kit/display/LineScaleMode.hpp"

// Registers the script names in the order of the LineScaleMode enumerators.
NME_KIT_ENUM_REGISTER(lineScaleModeEnum, "nme.display.LineScaleMode",
                      {"NORMAL", "NONE", "VERTICAL", "HORIZONTAL", "OPENGL"});
