/*
 * Script class nme.geom.Matrix3D around a Mat4 held in m_. Composition methods multiply on the
 * left (append) or on the right (prepend). decompose, recompose, interpolateTo and pointAt go
 * through split, which factors the matrix into translation, quaternion and scale, and join, which
 * multiplies them back as T * R * S. Rotations move between quaternion, axis-angle and Euler form
 * through the helpers in the anonymous namespace, and invalid parameters raise Error #2004.
 */
#include "kit/geom/Matrix3D.hpp"

#include <algorithm>

#include "kit/geom/Point.hpp"
#include "runtime/core/ArgPolicy.hpp"
#include "runtime/core/ClassBuilder.hpp"
#include "runtime/core/Error.hpp"

namespace nme {

using geom::Mat4;
using geom::Vec3;

namespace {

struct Parts {
    Vec3 translation, quaternion, scale;  // quaternion as (x, y, z, w)
};

// Splits M = T * R * S; false when a scale is zero.
bool split(const Mat4& m, Parts& out) {
    Vec3 cols[3];
    for (int i = 0; i < 3; ++i) cols[i] = {m.at(0, i), m.at(1, i), m.at(2, i), 0};
    // The length of each of cols is that axis's scale: 2, 3 and 4 for a box stretched by those
    // factors. A zero length leaves no rotation to recover.
    double s[3] = {cols[0].length(), cols[1].length(), cols[2].length()};
    if (s[0] == 0 || s[1] == 0 || s[2] == 0) return false;
    // A negative triple product means the basis is mirrored. Negating the first scale makes the
    // remaining rotation proper.
    if (cols[0].dot(cols[1].cross(cols[2])) < 0) s[0] = -s[0];
    double r[3][3];
    for (int col = 0; col < 3; ++col) {
        r[0][col] = cols[col].x / s[col];
        r[1][col] = cols[col].y / s[col];
        r[2][col] = cols[col].z / s[col];
    }
    Vec3 q;
    // The branch is picked by the largest of the trace and the diagonal entries, so k never
    // divides by a small number. The identity has trace 3, so k = 0.5 / 2 = 0.25 and q = (0, 0, 0,
    // 1).
    double trace = r[0][0] + r[1][1] + r[2][2];
    if (trace > 0) {
        double k = 0.5 / std::sqrt(trace + 1);
        q = {(r[2][1] - r[1][2]) * k, (r[0][2] - r[2][0]) * k, (r[1][0] - r[0][1]) * k, 0.25 / k};
    } else if (r[0][0] > r[1][1] && r[0][0] > r[2][2]) {
        double k = 2 * std::sqrt(1 + r[0][0] - r[1][1] - r[2][2]);
        q = {0.25 * k, (r[0][1] + r[1][0]) / k, (r[0][2] + r[2][0]) / k, (r[2][1] - r[1][2]) / k};
    } else if (r[1][1] > r[2][2]) {
        double k = 2 * std::sqrt(1 + r[1][1] - r[0][0] - r[2][2]);
        q = {(r[0][1] + r[1][0]) / k, 0.25 * k, (r[1][2] + r[2][1]) / k, (r[0][2] - r[2][0]) / k};
    } else {
        double k = 2 * std::sqrt(1 + r[2][2] - r[0][0] - r[1][1]);
        q = {(r[0][2] + r[2][0]) / k, (r[1][2] + r[2][1]) / k, 0.25 * k, (r[1][0] - r[0][1]) / k};
    }
    // These are the same three entries that the position property reads and writes.
    out.translation = {m.m[12], m.m[13], m.m[14], 0};
    out.quaternion = q;
    out.scale = {s[0], s[1], s[2], 0};
    return true;
}

Mat4 join(const Parts& p) {
    // Multiplies back in the order split assumes, T * R * S.
    Mat4 r = Mat4::fromQuaternion(p.quaternion);
    return Mat4::translation(p.translation.x, p.translation.y, p.translation.z)
        .times(r)
        .times(Mat4::scaling(p.scale.x, p.scale.y, p.scale.z));
}

// Rotation about x, then y, then z (radians), as a quaternion.
Vec3 quaternionOfEuler(const Vec3& e) {
    // Uses half angles, since a quaternion holds the sine and cosine of half the rotation.
    double cx = std::cos(e.x / 2), sx = std::sin(e.x / 2), cy = std::cos(e.y / 2), sy = std::sin(e.y / 2);
    double cz = std::cos(e.z / 2), sz = std::sin(e.z / 2);
    return {sx * cy * cz - cx * sy * sz, cx * sy * cz + sx * cy * sz, cx * cy * sz - sx * sy * cz,
            cx * cy * cz + sx * sy * sz};
}

Vec3 eulerOfQuaternion(const Vec3& q) {
    Mat4 r = Mat4::fromQuaternion(q);
    // Clamping keeps asin inside its domain when rounding pushes the entry just past ±1.
    double sinY = std::clamp(-r.at(2, 0), -1.0, 1.0);
    double y = std::asin(sinY);
    // Near ±1 the x and z rotations act about the same axis and can't be told apart. z is then set
    // to 0 and x carries the whole turn.
    if (std::abs(sinY) < 0.9999999)
        return {std::atan2(r.at(2, 1), r.at(2, 2)), y, std::atan2(r.at(1, 0), r.at(0, 0)), 0};
    return {std::atan2(-r.at(1, 2), r.at(1, 1)), y, 0, 0};
}

Vec3 normalizedQuaternion(Vec3 q) {
    double len = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    // A zero quaternion becomes the identity rotation instead of a division by zero.
    if (len == 0) return {0, 0, 0, 1};
    return {q.x / len, q.y / len, q.z / len, q.w / len};
}

Vec3 slerp(Vec3 a, Vec3 b, double t) {
    double cosom = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    // q and -q are the same rotation, so negating b makes the blend take the shorter way round.
    if (cosom < 0) {
        cosom = -cosom;
        b = {-b.x, -b.y, -b.z, -b.w};
    }
    double k0 = 1 - t, k1 = t;
    // When the two are almost equal, sin(omega) nears 0, so the linear weights are kept. Halfway
    // from the identity to 90° about z: omega = π/4 and both weights ≈ 0.541, giving (0, 0, 0.383,
    // 0.924), which is 45° about z.
    if (cosom < 0.9999) {
        double omega = std::acos(cosom), so = std::sin(omega);
        k0 = std::sin((1 - t) * omega) / so;
        k1 = std::sin(t * omega) / so;
    }
    return normalizedQuaternion({a.x * k0 + b.x * k1, a.y * k0 + b.y * k1, a.z * k0 + b.z * k1, a.w * k0 + b.w * k1});
}

Vec3 lerp(const Vec3& a, const Vec3& b, double t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t};
}

Vec3 unit(Vec3 v) {
    double len = v.length();
    // A zero vector comes back unchanged. Any other is scaled to length 1 with w set to 0.
    return len == 0 ? v : Vec3{v.x / len, v.y / len, v.z / len, 0};
}

[[noreturn]] void invalidParameter() { rt::throwError("Error #2004: One of the parameters is invalid."); }

}  // namespace

Matrix3D::Matrix3D(const std::vector<double>& raw) {
    // An empty vector keeps the default Mat4, the same value identity() sets.
    if (!raw.empty()) set_rawData(raw);
}

void Matrix3D::set_rawData(const std::vector<double>& raw) {
    // Fewer than 16 values raise Error #2004; values beyond the sixteenth are ignored.
    if (raw.size() < 16) invalidParameter();
    std::copy_n(raw.begin(), 16, m_.m);
}

void Matrix3D::set_position(const Vector3D* v) {
    const Vector3D& p = nonNull(v, "pos");
    m_.m[12] = p.x;
    m_.m[13] = p.y;
    m_.m[14] = p.z;
}

// lhs stands on the left of the product and rhs on the right, as in appendTranslation and
// prependTranslation.
void Matrix3D::append(const Matrix3D* lhs) { m_ = nonNull(lhs, "lhs").m_.times(m_); }
void Matrix3D::prepend(const Matrix3D* rhs) { m_ = m_.times(nonNull(rhs, "rhs").m_); }

void Matrix3D::appendRotation(double degrees, const Vector3D* axis, const Vector3D* pivot) {
    // A null pivot rotates about the origin.
    m_ = Mat4::rotation(degrees, nonNull(axis, "axis").vec(), pivot ? pivot->vec() : Vec3{}).times(m_);
}

void Matrix3D::prependRotation(double degrees, const Vector3D* axis, const Vector3D* pivot) {
    m_ = m_.times(Mat4::rotation(degrees, nonNull(axis, "axis").vec(), pivot ? pivot->vec() : Vec3{}));
}

void Matrix3D::copyFrom(const Matrix3D* other) { m_ = nonNull(other, "sourceMatrix3D").m_; }

// Mat4::inverse writes into m_ itself, and its result is what scripts receive.
bool Matrix3D::invert() { return m_.inverse(&m_); }

rt::Ref<Vector3D> Matrix3D::transformVector(const Vector3D* v) const {
    return rt::make<Vector3D>(m_.transform(nonNull(v, "v").vec()));
}

rt::Ref<Vector3D> Matrix3D::deltaTransformVector(const Vector3D* v) const {
    return rt::make<Vector3D>(m_.transformDelta(nonNull(v, "v").vec()));
}

void Matrix3D::transformVectors(const rt::Array* in, rt::Array* out) const {
    const rt::Array& src = nonNull(in, "vin");
    if (!out) throwNullGeometry("vout");
    rt::Array& dst = *out;
    // Only whole triples count: 7 items give n = 6, and the seventh is dropped.
    size_t n = src.length() / 3 * 3;
    // Results collect in a separate vector and replace out's items only at the end. in and out may
    // therefore be the same array, and out ends with length n.
    std::vector<rt::Dynamic> result(n);
    for (size_t i = 0; i < n; i += 3) {
        Vec3 p =
            m_.transform({src.items()[i].asFloat(), src.items()[i + 1].asFloat(), src.items()[i + 2].asFloat(), 1});
        result[i] = p.x;
        result[i + 1] = p.y;
        result[i + 2] = p.z;
    }
    dst.items() = std::move(result);
}

rt::Ref<rt::Array> Matrix3D::decompose(Orientation style) const {
    Parts p;
    // A zero scale gives a null array.
    if (!split(m_, p)) return nullptr;
    Vec3 rot;
    switch (style) {
        case Orientation::Quaternion:
            rot = p.quaternion;
            break;
        case Orientation::AxisAngle: {
            // Flipping to w >= 0 keeps the angle in 0..π, and s is the sine of half of it. For (0,
            // 0, 0.707, 0.707) the angle is π/2 and the axis is (0, 0, 1).
            Vec3 q = p.quaternion.w < 0 ? Vec3{-p.quaternion.x, -p.quaternion.y, -p.quaternion.z, -p.quaternion.w}
                                        : p.quaternion;
            double angle = 2 * std::acos(std::clamp(q.w, -1.0, 1.0)), s = std::sqrt(std::max(0.0, 1 - q.w * q.w));
            // With no rotation the axis is undefined, so (1, 0, 0) with angle 0 is used. The angle
            // goes in w.
            rot = s < 1e-12 ? Vec3{1, 0, 0, 0} : Vec3{q.x / s, q.y / s, q.z / s, angle};
            break;
        }
        case Orientation::EulerAngles:
            // The Euler result is in radians in x, y and z, with w 0.
            rot = eulerOfQuaternion(p.quaternion);
            break;
    }
    return rt::make<rt::Array>(std::initializer_list<rt::Dynamic>{rt::Dynamic(rt::make<Vector3D>(p.translation)),
                                                                  rt::Dynamic(rt::make<Vector3D>(rot)),
                                                                  rt::Dynamic(rt::make<Vector3D>(p.scale))});
}

bool Matrix3D::recompose(const rt::Array* components, Orientation style) {
    // Every false return comes before m_ is written, so a refused call leaves the matrix
    // unchanged.
    if (!components || components->length() < 3) return false;
    const Vector3D* t = components->items()[0].as<Vector3D>();
    const Vector3D* r = components->items()[1].as<Vector3D>();
    const Vector3D* s = components->items()[2].as<Vector3D>();
    // Items other than Vector3D read as null and are refused, as is a zero scale on any axis.
    if (!t || !r || !s || s->x == 0 || s->y == 0 || s->z == 0) return false;
    Parts p{t->vec(), {}, s->vec()};
    switch (style) {
        case Orientation::Quaternion:
            p.quaternion = normalizedQuaternion(r->vec());
            break;
        case Orientation::AxisAngle: {
            // The axis comes from x, y and z, normalized here, and the angle in radians from w.
            Vec3 axis = unit(r->vec());
            double h = r->w / 2;
            p.quaternion = {axis.x * std::sin(h), axis.y * std::sin(h), axis.z * std::sin(h), std::cos(h)};
            break;
        }
        case Orientation::EulerAngles:
            // Euler angles in radians, applied about x, then y, then z.
            p.quaternion = quaternionOfEuler(r->vec());
            break;
    }
    m_ = join(p);
    return true;
}

void Matrix3D::interpolateTo(const Matrix3D* to, double percent) {
    Parts a, b;
    // If either matrix has a zero scale, this one is left unchanged.
    if (!split(m_, a) || !split(nonNull(to, "toMat").m_, b)) return;
    // Translation and scale blend linearly and rotation by slerp, so percent 0 gives this matrix's
    // parts and 1 gives those of `to`. percent is not clamped.
    m_ = join({lerp(a.translation, b.translation, percent), slerp(a.quaternion, b.quaternion, percent),
               lerp(a.scale, b.scale, percent)});
}

rt::Ref<Matrix3D> Matrix3D::interpolate(const Matrix3D* from, const Matrix3D* to, double percent) {
    // Works on a clone, so `from` keeps its value.
    auto r = nonNull(from, "thisMat").clone();
    r->interpolateTo(to, percent);
    return r;
}

void Matrix3D::pointAt(const Vector3D* target, const Vector3D* at, const Vector3D* up) {
    Parts p;
    if (!split(m_, p)) return;
    // The direction runs from the matrix's own position to the target. The default `at` is -z and
    // the default `up` is -y.
    Vec3 dir = unit(nonNull(target, "pos").vec().minus(p.translation));
    Vec3 localAt = unit(at ? at->vec() : Vec3{0, 0, -1, 0});
    Vec3 localUp = unit(up ? up->vec() : Vec3{0, -1, 0, 0});
    // A target at the matrix's own position gives no direction, so nothing changes.
    if (dir.lengthSquared() == 0) return;
    auto frame = [](Vec3 f, Vec3 u, Mat4& out) {
        // Removes from u its part along f, then normalizes. When u is parallel to f nothing is
        // left, and the frame fails.
        u = unit(u.minus({f.x * f.dot(u), f.y * f.dot(u), f.z * f.dot(u), 0}));
        if (u.lengthSquared() == 0) return false;
        Vec3 side = f.cross(u);
        const Vec3 cols[3] = {f, u, side};
        for (int c = 0; c < 3; ++c) {
            out.at(0, c) = cols[c].x;
            out.at(1, c) = cols[c].y;
            out.at(2, c) = cols[c].z;
        }
        return true;
    };
    Mat4 local, world;
    if (!frame(localAt, localUp, local) || !frame(dir, localUp, world)) return;
    // The local frame is orthonormal, so its transpose undoes it, and the product turns the local
    // at/up frame onto the world frame.
    Mat4 rotation = world.times(local.transposed());
    // Rebuilt from the old translation and scale, so any earlier rotation is replaced rather than
    // added to.
    m_ = Mat4::translation(p.translation.x, p.translation.y, p.translation.z)
             .times(rotation)
             .times(Mat4::scaling(p.scale.x, p.scale.y, p.scale.z));
}

rt::String Matrix3D::toString() const {
    rt::StringBuilder b;
    b.add("[");
    for (int i = 0; i < 16; ++i) {
        // Sixteen values in stored order, comma separated, inside brackets.
        if (i) b.add(",");
        b.add(rt::numberToString(m_.m[i]));
    }
    b.add("]");
    return b.build();
}

Orientation orientationArg(const rt::Dynamic& v) {
    // Nil means Euler angles. Names must match exactly, and any other text raises Error #2004.
    if (v.isNull()) return Orientation::EulerAngles;
    if (v.isString()) {
        if (v.rawString() == "axisAngle") return Orientation::AxisAngle;
        if (v.rawString() == "quaternion") return Orientation::Quaternion;
        if (v.rawString() == "eulerAngles") return Orientation::EulerAngles;
        invalidParameter();
    }
    // Numbers follow the enum: 0 is axisAngle, 1 eulerAngles and 2 quaternion. A number outside
    // 0..2 raises Error #2004.
    int i = v.asInt();
    if (i < 0 || i > 2) invalidParameter();
    return Orientation(i);
}

RT_REGISTER(Matrix3D, "nme.geom.Matrix3D", [](rt::ClassBuilder<Matrix3D>& b) {
    b.constructor("v: Array<Float> = nil",
                  [](rt::Args a) -> rt::Dynamic {
                      return rt::Dynamic(rt::make<Matrix3D>(rt::fromDynamic<std::vector<double>>(rt::arg(a, 0))));
                  })
        .property<&Matrix3D::get_rawData, &Matrix3D::set_rawData>("rawData")
        .property<&Matrix3D::get_position, &Matrix3D::set_position>("position")
        .property<&Matrix3D::get_determinant>("determinant")
        .method<&Matrix3D::append>("append(lhs)")
        .method<&Matrix3D::prepend>("prepend(rhs)")
        .method<&Matrix3D::appendTranslation>("appendTranslation(x, y, z)")
        .method<&Matrix3D::prependTranslation>("prependTranslation(x, y, z)")
        .method("appendScale(xScale: Float = 1, yScale: Float = 1, zScale: Float = 1)", 3,
                [](Matrix3D& m, rt::Args a) -> rt::Dynamic {
                    // A lambda rather than a direct binding, so that missing scales are read
                    // through numberArg.
                    m.appendScale(numberArg(a, 0), numberArg(a, 1), numberArg(a, 2));
                    return {};
                })
        .method("prependScale(xScale: Float = 1, yScale: Float = 1, zScale: Float = 1)", 3,
                [](Matrix3D& m, rt::Args a) -> rt::Dynamic {
                    m.prependScale(numberArg(a, 0), numberArg(a, 1), numberArg(a, 2));
                    return {};
                })
        .method<&Matrix3D::appendRotation>("appendRotation(degrees, axis, pivot)")
        .method<&Matrix3D::prependRotation>("prependRotation(degrees, axis, pivot)")
        .method<&Matrix3D::clone>("clone")
        .method<&Matrix3D::copyFrom>("copyFrom(sourceMatrix3D)")
        .method<&Matrix3D::identity>("identity")
        .method<&Matrix3D::invert>("invert")
        .method<&Matrix3D::transpose>("transpose")
        .method<&Matrix3D::transformVector>("transformVector(v)")
        .method<&Matrix3D::deltaTransformVector>("deltaTransformVector(v)")
        .method<&Matrix3D::transformVectors>("transformVectors(vin, vout)")
        .method("decompose(orientationStyle: String = \"eulerAngles\"): Array<nme.geom.Vector3D>", 1,
                [](Matrix3D& m, rt::Args a) -> rt::Dynamic {
                    return rt::Dynamic(m.decompose(orientationArg(rt::arg(a, 0))));
                })
        .method("recompose(components: Array<nme.geom.Vector3D>, orientationStyle: String = \"eulerAngles\"): Bool", 2,
                [](Matrix3D& m, rt::Args a) -> rt::Dynamic {
                    return m.recompose(rt::memberArg<rt::Ref<rt::Array>>(a, 0).get(), orientationArg(rt::arg(a, 1)));
                })
        .method<&Matrix3D::interpolateTo>("interpolateTo(to, percent)")
        .method<&Matrix3D::pointAt>("pointAt(target, at, up)")
        .method<&Matrix3D::toString>("toString")
        .staticMethod<&Matrix3D::interpolate>("interpolate(thisMat, toMat, percent)");
});

}  // namespace nme
