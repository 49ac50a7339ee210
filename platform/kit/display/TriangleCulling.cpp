/*
 * Registers the three culling names in TriangleCulling's member order.
 */
#include "kit/display/TriangleCulling.hpp"

NME_KIT_ENUM_REGISTER(triangleCullingEnum, "nme.display.TriangleCulling", {"NEGATIVE", "NONE", "POSITIVE"});
