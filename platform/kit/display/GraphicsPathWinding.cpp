// nme.display.GraphicsPathWinding: the fill rules of paths.
#include "kit/utils/KitConstants.hpp"

NME_KIT_CONSTANTS(GraphicsPathWinding, "nme.display.GraphicsPathWinding",
                  {{"EVEN_ODD", "evenOdd"}, {"NON_ZERO", "nonZero"}});
