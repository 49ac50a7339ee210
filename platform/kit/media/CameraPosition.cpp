// nme.media.CameraPosition: which way a camera faces.
#include "kit/utils/KitConstants.hpp"

NME_KIT_CONSTANTS(CameraPosition, "nme.media.CameraPosition",
                  {{"BACK", "back"}, {"FRONT", "front"}, {"UNKNOWN", "unknown"}});
