/*
 * Registers the script names PAD, REPEAT and REFLECT in the enum's member order.
 */
#include "kit/display/SpreadMethod.hpp"

NME_KIT_ENUM_REGISTER(spreadMethodEnum, "nme.display.SpreadMethod", {"PAD", "REPEAT", "REFLECT"});
