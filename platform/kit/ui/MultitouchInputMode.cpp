/*
 * Registers the script enumeration with its members in the same order as the C++ enum's values.
 */
#include "kit/ui/MultitouchInputMode.hpp"

NME_KIT_ENUM_REGISTER(multitouchInputModeEnum, "nme.ui.MultitouchInputMode", {"NONE", "GESTURE", "TOUCH_POINT"});
