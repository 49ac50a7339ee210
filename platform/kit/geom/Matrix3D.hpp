#pragma once
// nme.geom.Matrix3D: a 4x4 transform, raw data stored column by column.
#include "kit/geom/Vector3D.hpp"
#include "runtime/core/Containers.hpp"

namespace nme {

// Orientation styles of decompose and recompose (the values of Orientation3D).
enum class Orientation { AxisAngle = 0, EulerAngles = 1, Quaternion = 2 };

class Matrix3D : public rt::Object {
    RT_CLASS(Matrix3D)
public:
    Matrix3D() = default;
    explicit Matrix3D(const geom::Mat4& m) : m_(m) {}
    // Null or empty gives the identity; any other length than 16 is refused.
    explicit Matrix3D(const std::vector<double>& raw);

    const geom::Mat4& mat() const { return m_; }
    geom::Mat4& mat() { return m_; }

    std::vector<double> get_rawData() const { return {m_.m, m_.m + 16}; }
    void set_rawData(const std::vector<double>& raw);
    rt::Ref<Vector3D> get_position() const { return rt::make<Vector3D>(m_.m[12], m_.m[13], m_.m[14], 1); }
    void set_position(const Vector3D* v);
    double get_determinant() const { return m_.determinant(); }

    void append(const Matrix3D* lhs);
    void prepend(const Matrix3D* rhs);
    void appendTranslation(double x, double y, double z) { m_ = geom::Mat4::translation(x, y, z).times(m_); }
    void prependTranslation(double x, double y, double z) { m_ = m_.times(geom::Mat4::translation(x, y, z)); }
    void appendScale(double x, double y, double z) { m_ = geom::Mat4::scaling(x, y, z).times(m_); }
    void prependScale(double x, double y, double z) { m_ = m_.times(geom::Mat4::scaling(x, y, z)); }
    void appendRotation(double degrees, const Vector3D* axis, const Vector3D* pivot);
    void prependRotation(double degrees, const Vector3D* axis, const Vector3D* pivot);
    rt::Ref<Matrix3D> clone() const { return rt::make<Matrix3D>(m_); }
    void copyFrom(const Matrix3D* other);
    void identity() { m_ = geom::Mat4(); }
    bool invert();
    void transpose() { m_ = m_.transposed(); }
    rt::Ref<Vector3D> transformVector(const Vector3D* v) const;
    rt::Ref<Vector3D> deltaTransformVector(const Vector3D* v) const;
    // Transforms the x, y, z triples of `in` into `out` (resized to match).
    void transformVectors(const rt::Array* in, rt::Array* out) const;

    // [translation, rotation, scale]; rotation in the given style (angles in radians).
    rt::Ref<rt::Array> decompose(Orientation style) const;
    // False (matrix unchanged) when the components are malformed or a scale is zero.
    bool recompose(const rt::Array* components, Orientation style);
    void interpolateTo(const Matrix3D* to, double percent);
    static rt::Ref<Matrix3D> interpolate(const Matrix3D* from, const Matrix3D* to, double percent);
    // Turns the matrix so that its `at` axis faces `target`, its `up` axis as near to `up` as it can.
    void pointAt(const Vector3D* target, const Vector3D* at, const Vector3D* up);
    rt::String toString() const override;

private:
    geom::Mat4 m_;
};

// The orientation style argument: an Orientation3D value, or its conventional name.
Orientation orientationArg(const rt::Dynamic& v);

}  // namespace nme
