/*
 * Computes an object's local transform from position, Euler rotation in degrees, scale and a pivot
 * point, and offers moves and turns expressed in those terms. Setters store the values, mark the
 * cached matrix invalid and send an Object3DEvent when something listens. localTransform()
 * rebuilds the matrix only on the next read. Operations that start from a matrix, such as rotate,
 * lookAtPoint and setLocalTransform, convert it back into the three stored angles with
 * eulerAngles, so the angles stay the one source of the rotation.
 */
#include "kit3d/core/base/Object3D.hpp"

#include <algorithm>
#include <cmath>

#include "kit3d/events/Object3DEvent.hpp"
#include "runtime/core/ClassBuilder.hpp"

namespace away3d {

namespace {
constexpr double kDegrees = 3.14159265358979323846 / 180;
}

// A zero vector comes back unchanged, so callers test the length when a direction is required.
geom::Vec3 normalized(const geom::Vec3& v) {
    double l = v.length();
    return l > 0 ? geom::Vec3{v.x / l, v.y / l, v.z / l, 0} : v;
}

// Angles are in degrees. The product applies the x turn to a vector first, then y, then z.
geom::Mat4 eulerRotation(double rx, double ry, double rz) {
    const double a = rx * kDegrees, b = ry * kDegrees, c = rz * kDegrees;
    const double ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b), cc = std::cos(c),
                 sc = std::sin(c);
    geom::Mat4 m;  // Rz * Ry * Rx
    m.at(0, 0) = cc * cb;
    m.at(0, 1) = cc * sb * sa - sc * ca;
    m.at(0, 2) = cc * sb * ca + sc * sa;
    m.at(1, 0) = sc * cb;
    m.at(1, 1) = sc * sb * sa + cc * ca;
    m.at(1, 2) = sc * sb * ca - cc * sa;
    m.at(2, 0) = -sb;
    m.at(2, 1) = cb * sa;
    m.at(2, 2) = cb * ca;
    return m;
}

void eulerAngles(const geom::Mat4& r, double* rx, double* ry, double* rz) {
    // Row 2, column 0 holds -sin(ry). Clamping keeps asin defined when rounding pushes the value
    // past ±1.
    const double s = std::clamp(-r.at(2, 0), -1.0, 1.0);
    *ry = std::asin(s) / kDegrees;
    // Near ±90 degrees about y, the x and z turns act about one axis and cannot be told apart, so
    // all of the turn goes into x. With ry 90 and rz 0, entries (1,1) and (1,2) are cos rx and
    // -sin rx, which atan2 recovers. The identity gives all three angles 0.
    if (std::abs(s) < 0.999999) {
        *rx = std::atan2(r.at(2, 1), r.at(2, 2)) / kDegrees;
        *rz = std::atan2(r.at(1, 0), r.at(0, 0)) / kDegrees;
    } else {  // gimbal lock: put all the turn into x
        *rx = std::atan2(-r.at(1, 2), r.at(1, 1)) / kDegrees;
        *rz = 0;
    }
}

Object3D::Object3D() = default;

// The event object is only created when a listener for that type exists.
void Object3D::notify(const char* type) {
    if (hasEventListener(rt::String(type))) dispatchEvent(rt::make<Object3DEvent>(rt::String(type), this));
}

// Only the cache is marked; localTransform rebuilds it lazily.
void Object3D::invalidateTransform() { localValid_ = false; }

// Assigning the current value returns early, with no invalidation and no event.
#define KIT3D_SETTER(name, member, event) \
    void Object3D::name(double v) {       \
        if (member == v) return;          \
        member = v;                       \
        invalidateTransform();            \
        notify(event);                    \
    }
KIT3D_SETTER(set_x, x_, Object3DEvent::POSITION_CHANGED)
KIT3D_SETTER(set_y, y_, Object3DEvent::POSITION_CHANGED)
KIT3D_SETTER(set_z, z_, Object3DEvent::POSITION_CHANGED)
KIT3D_SETTER(set_rotationX, rx_, Object3DEvent::ROTATION_CHANGED)
KIT3D_SETTER(set_rotationY, ry_, Object3DEvent::ROTATION_CHANGED)
KIT3D_SETTER(set_rotationZ, rz_, Object3DEvent::ROTATION_CHANGED)
KIT3D_SETTER(set_scaleX, sx_, Object3DEvent::SCALE_CHANGED)
KIT3D_SETTER(set_scaleY, sy_, Object3DEvent::SCALE_CHANGED)
KIT3D_SETTER(set_scaleZ, sz_, Object3DEvent::SCALE_CHANGED)
#undef KIT3D_SETTER

void Object3D::set_position(const nme::Vector3D* v) {
    // Null is ignored. moveTo always sends POSITION_CHANGED, even when the position is unchanged.
    if (v) moveTo(v->x, v->y, v->z);
}

void Object3D::set_pivotPoint(const nme::Vector3D* v) {
    // Null means the origin, and no event is sent for the pivot.
    pivot_ = v ? v->vec() : geom::Vec3{};
    invalidateTransform();
}

void Object3D::moveTo(double x, double y, double z) {
    x_ = x, y_ = y, z_ = z;
    invalidateTransform();
    notify(Object3DEvent::POSITION_CHANGED);
}

const geom::Mat4& Object3D::localTransform() {
    if (!localValid_) {
        // The matrix is built as R·S·T(-pivot), with position and pivot added to the translation.
        // A point p therefore maps to R·S·(p - pivot) + pivot + position, so rotation and scale
        // happen about the pivot. With pivot (1,0,0) and rotationY 180, the pivot stays put and
        // the origin goes to (2,0,0).
        geom::Mat4 m = eulerRotation(rx_, ry_, rz_).times(geom::Mat4::scaling(sx_, sy_, sz_));
        m = m.times(geom::Mat4::translation(-pivot_.x, -pivot_.y, -pivot_.z));
        m.m[12] += x_ + pivot_.x;
        m.m[13] += y_ + pivot_.y;
        m.m[14] += z_ + pivot_.z;
        local_ = m;
        localValid_ = true;
    }
    return local_;
}

void Object3D::setLocalTransform(const geom::Mat4& m) {
    // The matrix is decomposed: the translation gives the position, the column lengths give the
    // scales, and the columns divided by them give the rotation. A zero-length column leaves that
    // rotation column zero.
    x_ = m.m[12], y_ = m.m[13], z_ = m.m[14];
    geom::Vec3 cx{m.m[0], m.m[1], m.m[2], 0}, cy{m.m[4], m.m[5], m.m[6], 0}, cz{m.m[8], m.m[9], m.m[10], 0};
    sx_ = cx.length(), sy_ = cy.length(), sz_ = cz.length();
    geom::Mat4 r;
    for (int row = 0; row < 3; ++row) {
        r.at(row, 0) = sx_ ? m.at(row, 0) / sx_ : 0;
        r.at(row, 1) = sy_ ? m.at(row, 1) / sy_ : 0;
        r.at(row, 2) = sz_ ? m.at(row, 2) / sz_ : 0;
    }
    eulerAngles(r, &rx_, &ry_, &rz_);
    // The pivot is reset because the decomposition assumes a transform built without one.
    pivot_ = geom::Vec3{};
    invalidateTransform();
    notify(Object3DEvent::POSITION_CHANGED);
    notify(Object3DEvent::ROTATION_CHANGED);
}

void Object3D::set_transform(const nme::Matrix3D* m) {
    if (m) setLocalTransform(m->mat());
}

rt::Ref<nme::Vector3D> Object3D::axis(int column, double sign) {
    // Only the rotation is used; scale and any parent transform are ignored. sign gives the
    // opposite directions.
    const geom::Mat4 r = eulerRotation(rx_, ry_, rz_);
    return rt::make<nme::Vector3D>(sign * r.at(0, column), sign * r.at(1, column), sign * r.at(2, column));
}

void Object3D::translate(const nme::Vector3D* axis, double distance) {
    if (!axis) return;
    // The axis is normalised so that distance is in scene units. A zero axis moves nothing but
    // still sends the event.
    geom::Vec3 a = normalized(axis->vec());
    moveTo(x_ + a.x * distance, y_ + a.y * distance, z_ + a.z * distance);
}

void Object3D::translateLocal(const geom::Vec3& axis, double distance) {
    // The axis is first turned by the object's own rotation, so (0,0,1) means the object's
    // forward.
    geom::Vec3 a = eulerRotation(rx_, ry_, rz_).transformDelta(normalized(axis));
    moveTo(x_ + a.x * distance, y_ + a.y * distance, z_ + a.z * distance);
}

void Object3D::rotate(const geom::Vec3& axis, double degrees) {
    geom::Mat4 turn = geom::Mat4::rotation(degrees, normalized(axis), geom::Vec3{});
    // Multiplying the turn on the right applies it in the object's local frame. The result goes
    // back into Euler angles, which can differ from the old ones plus the turn while describing
    // the same orientation.
    eulerAngles(eulerRotation(rx_, ry_, rz_).times(turn), &rx_, &ry_, &rz_);
    invalidateTransform();
    notify(Object3DEvent::ROTATION_CHANGED);
}

void Object3D::rotateTo(double ax, double ay, double az) {
    // Angles are stored as given, not wrapped into a range.
    rx_ = ax, ry_ = ay, rz_ = az;
    invalidateTransform();
    notify(Object3DEvent::ROTATION_CHANGED);
}

void Object3D::scale(double v) {
    // This multiplies the current scales, so scale(2) applied twice gives 4.
    sx_ *= v, sy_ *= v, sz_ *= v;
    invalidateTransform();
    notify(Object3DEvent::SCALE_CHANGED);
}

void Object3D::lookAt(const nme::Vector3D* target, const nme::Vector3D* up) {
    if (!target) return;
    // Up defaults to +y.
    lookAtPoint(target->vec(), up ? up->vec() : geom::Vec3{0, 1, 0, 0});
}

void Object3D::lookAtPoint(const geom::Vec3& target, const geom::Vec3& upHint) {
    geom::Vec3 f = normalized(target.minus(geom::Vec3{x_, y_, z_, 0}));
    // A target at the object's own position leaves the rotation unchanged.
    if (f.lengthSquared() == 0) return;
    geom::Vec3 r = normalized(upHint.cross(f));
    // When the up hint is parallel to the forward direction the cross product vanishes, so +z
    // serves as the hint instead.
    if (r.lengthSquared() < 1e-12) r = normalized(geom::Vec3{0, 0, 1, 0}.cross(f));
    geom::Vec3 u = f.cross(r);
    geom::Mat4 m;
    // Right, up and forward become the local x, y and z axes, so the object's +z points at the
    // target. From the origin towards (0,0,10) with up +y, this gives the identity and all angles
    // 0.
    const geom::Vec3 cols[3] = {r, u, f};
    for (int c = 0; c < 3; ++c) {
        m.at(0, c) = cols[c].x;
        m.at(1, c) = cols[c].y;
        m.at(2, c) = cols[c].z;
    }
    eulerAngles(m, &rx_, &ry_, &rz_);
    invalidateTransform();
    notify(Object3DEvent::ROTATION_CHANGED);
}

RT_REGISTER(Object3D, "away3d.core.base.Object3D", [](rt::ClassBuilder<Object3D>& b) {
    b.extends<NamedAssetBase>()
        .constructor<>()
        .property<&Object3D::get_x, &Object3D::set_x>("x")
        .property<&Object3D::get_y, &Object3D::set_y>("y")
        .property<&Object3D::get_z, &Object3D::set_z>("z")
        .property<&Object3D::get_rotationX, &Object3D::set_rotationX>("rotationX")
        .property<&Object3D::get_rotationY, &Object3D::set_rotationY>("rotationY")
        .property<&Object3D::get_rotationZ, &Object3D::set_rotationZ>("rotationZ")
        .property<&Object3D::get_scaleX, &Object3D::set_scaleX>("scaleX")
        .property<&Object3D::get_scaleY, &Object3D::set_scaleY>("scaleY")
        .property<&Object3D::get_scaleZ, &Object3D::set_scaleZ>("scaleZ")
        .property<&Object3D::get_position, &Object3D::set_position>("position")
        .property<&Object3D::get_pivotPoint, &Object3D::set_pivotPoint>("pivotPoint")
        .property<&Object3D::get_transform, &Object3D::set_transform>("transform")
        .property<&Object3D::get_forwardVector>("forwardVector")
        .property<&Object3D::get_backVector>("backVector")
        .property<&Object3D::get_rightVector>("rightVector")
        .property<&Object3D::get_leftVector>("leftVector")
        .property<&Object3D::get_upVector>("upVector")
        .property<&Object3D::get_downVector>("downVector")
        .method<&Object3D::moveForward>("moveForward(distance)")
        .method<&Object3D::moveBackward>("moveBackward(distance)")
        .method<&Object3D::moveLeft>("moveLeft(distance)")
        .method<&Object3D::moveRight>("moveRight(distance)")
        .method<&Object3D::moveUp>("moveUp(distance)")
        .method<&Object3D::moveDown>("moveDown(distance)")
        .method<&Object3D::moveTo>("moveTo(x, y, z)")
        .method<&Object3D::translate>("translate(axis, distance)")
        .method<&Object3D::pitch>("pitch(angle)")
        .method<&Object3D::yaw>("yaw(angle)")
        .method<&Object3D::roll>("roll(angle)")
        .method<&Object3D::rotateTo>("rotateTo(ax, ay, az)")
        .method<&Object3D::scale>("scale(value)")
        .method<&Object3D::lookAt>("lookAt(target, up)")
        .field<&Object3D::extra>("extra")
        .field<&Object3D::zOffset>("zOffset");
});

}  // namespace away3d
