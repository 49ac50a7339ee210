// nme.ui.MouseCursor: the pointer shapes Mouse.cursor takes.
#include "kit/utils/KitConstants.hpp"

NME_KIT_CONSTANTS(MouseCursor, "nme.ui.MouseCursor",
                  {{"AUTO", "auto"}, {"ARROW", "arrow"}, {"BUTTON", "button"}, {"HAND", "hand"}, {"IBEAM", "ibeam"}});
