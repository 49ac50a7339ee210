// nme.display3D.Context3DClearMask: the buffers clear() empties, as the OpenGL buffer bits.
#include "kit/utils/KitConstants.hpp"

NME_KIT_CONSTANTS(Context3DClearMask, "nme.display3D.Context3DClearMask",
                  {{"DEPTH", 256}, {"STENCIL", 1024}, {"COLOR", 16384}, {"ALL", 256 | 1024 | 16384}});
