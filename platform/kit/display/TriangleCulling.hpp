#pragma once
// nme.display.TriangleCulling: which triangles drawTriangles leaves out.
#include "kit/utils/KitEnum.hpp"

namespace nme {
enum class TriangleCulling { Negative, None, Positive };
}
NME_KIT_ENUM(TriangleCulling, triangleCullingEnum, None);
