// nme.display.BitmapDataChannel: the channel bits of BitmapData's channel operations.
#include "kit/utils/KitConstants.hpp"

NME_KIT_CONSTANTS(BitmapDataChannel, "nme.display.BitmapDataChannel",
                  {{"RED", 1}, {"GREEN", 2}, {"BLUE", 4}, {"ALPHA", 8}});
