/*
 * Registers the five vertex attribute format names for scripts, in Context3DVertexBufferFormat's
 * order.
 */
#include "kit/display3D/Context3DVertexBufferFormat.hpp"

NME_KIT_ENUM_REGISTER(context3DVertexBufferFormatEnum, "nme.display3D.Context3DVertexBufferFormat",
                      {"BYTES_4", "FLOAT_1", "FLOAT_2", "FLOAT_3", "FLOAT_4"});
