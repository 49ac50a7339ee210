#pragma once
// nme.geom.Orientation3D: the orientation styles of Matrix3D.decompose and recompose.
#include "runtime/core/Object.hpp"

namespace nme {

class Orientation3D : public rt::Object {
    RT_CLASS(Orientation3D)
};

}  // namespace nme
