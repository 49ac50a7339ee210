// nme.display3D.Context3DTriangleFace: which triangle faces are culled.
#include "kit/utils/KitConstants.hpp"

NME_KIT_CONSTANTS(Context3DTriangleFace, "nme.display3D.Context3DTriangleFace",
                  {{"BACK", 0}, {"FRONT", 1}, {"FRONT_AND_BACK", 2}, {"NONE", 3}});
