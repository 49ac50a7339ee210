/*
 * Registers nme.display.CapsStyle with its three script names.
 */
#include "kit/display/CapsStyle.hpp"

NME_KIT_ENUM_REGISTER(capsStyleEnum, "nme.display.CapsStyle", {"ROUND", "NONE", "SQUARE"});
