// nme.display3D.Context3DCompareMode: depth and stencil comparisons.
#include "kit/utils/KitConstants.hpp"

// The values are positions, because compareModeNamed maps a number to its row in the table. LESS =
// 4 selects the fifth row, "less", which gives GL_LESS.
NME_KIT_CONSTANTS(Context3DCompareMode, "nme.display3D.Context3DCompareMode",
                  {{"ALWAYS", 0},
                   {"EQUAL", 1},
                   {"GREATER", 2},
                   {"GREATER_EQUAL", 3},
                   {"LESS", 4},
                   {"LESS_EQUAL", 5},
                   {"NEVER", 6},
                   {"NOT_EQUAL", 7}});
