#pragma once
// nme.display3D.Context3DStencilAction: what a stencil test does to the stencil buffer.
#include "kit/utils/KitEnum.hpp"

namespace nme {
enum class Context3DStencilAction {
    DecrementSaturate,
    DecrementWrap,
    IncrementSaturate,
    IncrementWrap,
    Invert,
    Keep,
    Set,
    Zero
};
}
NME_KIT_ENUM(Context3DStencilAction, context3DStencilActionEnum, Keep);
