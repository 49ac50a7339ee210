// nme.display.GraphicsPathCommand: the commands of GraphicsPath and drawPath.
#include "kit/utils/KitConstants.hpp"

// The codes match the numbers that GraphicsPath's moveTo through cubicCurveTo append. The WIDE
// commands carry four values, and the first pair is zero.
NME_KIT_CONSTANTS(GraphicsPathCommand, "nme.display.GraphicsPathCommand",
                  {{"NO_OP", 0},
                   {"MOVE_TO", 1},
                   {"LINE_TO", 2},
                   {"CURVE_TO", 3},
                   {"WIDE_MOVE_TO", 4},
                   {"WIDE_LINE_TO", 5},
                   {"CUBIC_CURVE_TO", 6}});
