/*
 * Registers nme.geom.Orientation3D with the runtime as a class that only holds three integer
 * constants, taken from the Orientation enumeration values.
 */
#include "kit/geom/Orientation3D.hpp"

#include "kit/geom/Matrix3D.hpp"
#include "runtime/core/ClassBuilder.hpp"

namespace nme {

RT_REGISTER(Orientation3D, "nme.geom.Orientation3D", [](rt::ClassBuilder<Orientation3D>& b) {
    b.constant("AXIS_ANGLE", int(Orientation::AxisAngle))
        .constant("EULER_ANGLES", int(Orientation::EulerAngles))
        .constant("QUATERNION", int(Orientation::Quaternion));
});

}  // namespace nme
