/*
 * Registers the eight stencil action names for scripts, in the same order as
 * Context3DStencilAction.
 */
#include "kit/display3D/Context3DStencilAction.hpp"

NME_KIT_ENUM_REGISTER(context3DStencilActionEnum, "nme.display3D.Context3DStencilAction",
                      {"DECREMENT_SATURATE", "DECREMENT_WRAP", "INCREMENT_SATURATE", "INCREMENT_WRAP", "INVERT", "KEEP",
                       "SET", "ZERO"});
