#pragma once
// nme.display.BlendMode: how a display object's colours combine with what lies below it.
#include "kit/utils/KitEnum.hpp"

namespace nme {
enum class BlendMode {
    Add,
    Alpha,
    Darken,
    Difference,
    Erase,
    Hardlight,
    Invert,
    Layer,
    Lighten,
    Multiply,
    Normal,
    Overlay,
    Screen,
    Subtract,
    Shader
};
}
NME_KIT_ENUM(BlendMode, blendModeEnum, Normal);
