#pragma once
// nme.ui.MultitouchInputMode: how touch input is reported.
#include "kit/utils/KitEnum.hpp"

namespace nme {
enum class MultitouchInputMode { None, Gesture, TouchPoint };
}
NME_KIT_ENUM(MultitouchInputMode, multitouchInputModeEnum, None);
