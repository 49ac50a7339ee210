#pragma once
// nme.display.SpreadMethod: how a gradient continues past its ends.
#include "kit/utils/KitEnum.hpp"

namespace nme {
enum class SpreadMethod { Pad, Repeat, Reflect };
}
NME_KIT_ENUM(SpreadMethod, spreadMethodEnum, Pad);
