// nme.display3D.Context3DBlendFactor: blend factors, as the OpenGL numbers.
#include "kit/utils/KitConstants.hpp"

// The values are GL blend factor numbers, because blendFactorNamed matches a number by its GL
// value and not by its position. For example, SOURCE_ALPHA = 770 gives GL_SRC_ALPHA, and the name
// folds to "sourcealpha".
NME_KIT_CONSTANTS(Context3DBlendFactor, "nme.display3D.Context3DBlendFactor",
                  {{"ZERO", 0},
                   {"ONE", 1},
                   {"SOURCE_COLOR", 768},
                   {"ONE_MINUS_SOURCE_COLOR", 769},
                   {"SOURCE_ALPHA", 770},
                   {"ONE_MINUS_SOURCE_ALPHA", 771},
                   {"DESTINATION_ALPHA", 772},
                   {"ONE_MINUS_DESTINATION_ALPHA", 773},
                   {"DESTINATION_COLOR", 774},
                   {"ONE_MINUS_DESTINATION_COLOR", 775}});
