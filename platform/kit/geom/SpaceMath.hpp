#pragma once
// Plain value 3D math for C++ callers: a vector with w and a 4x4 matrix stored column by
// column (entries 12, 13, 14 hold the translation), acting on column vectors.
#include <cmath>

namespace nme::geom {

struct Vec3 {
    double x = 0, y = 0, z = 0, w = 0;
    double lengthSquared() const { return x * x + y * y + z * z; }
    double length() const { return std::sqrt(lengthSquared()); }
    double dot(const Vec3& o) const { return x * o.x + y * o.y + z * o.z; }
    Vec3 cross(const Vec3& o) const { return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x, 1}; }
    Vec3 plus(const Vec3& o) const { return {x + o.x, y + o.y, z + o.z, 0}; }
    Vec3 minus(const Vec3& o) const { return {x - o.x, y - o.y, z - o.z, 0}; }
};

struct Mat4 {
    double m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    double at(int row, int col) const { return m[col * 4 + row]; }
    double& at(int row, int col) { return m[col * 4 + row]; }

    // this * o: applies o first, then this.
    Mat4 times(const Mat4& o) const {
        Mat4 r;
        for (int col = 0; col < 4; ++col)
            for (int row = 0; row < 4; ++row)
                r.m[col * 4 + row] = at(row, 0) * o.at(0, col) + at(row, 1) * o.at(1, col) + at(row, 2) * o.at(2, col) +
                                     at(row, 3) * o.at(3, col);
        return r;
    }
    Vec3 transform(const Vec3& v) const {
        return {m[0] * v.x + m[4] * v.y + m[8] * v.z + m[12], m[1] * v.x + m[5] * v.y + m[9] * v.z + m[13],
                m[2] * v.x + m[6] * v.y + m[10] * v.z + m[14], m[3] * v.x + m[7] * v.y + m[11] * v.z + m[15]};
    }
    Vec3 transformDelta(const Vec3& v) const {
        return {m[0] * v.x + m[4] * v.y + m[8] * v.z, m[1] * v.x + m[5] * v.y + m[9] * v.z,
                m[2] * v.x + m[6] * v.y + m[10] * v.z, 0};
    }
    Mat4 transposed() const {
        Mat4 r;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) r.at(i, j) = at(j, i);
        return r;
    }

    static Mat4 translation(double x, double y, double z) {
        Mat4 r;
        r.m[12] = x;
        r.m[13] = y;
        r.m[14] = z;
        return r;
    }
    static Mat4 scaling(double x, double y, double z) {
        Mat4 r;
        r.m[0] = x;
        r.m[5] = y;
        r.m[10] = z;
        return r;
    }
    // Right-handed rotation by `degrees` about `axis` through `pivot`.
    static Mat4 rotation(double degrees, Vec3 axis, const Vec3& pivot);
    // From a unit quaternion (x, y, z, w).
    static Mat4 fromQuaternion(const Vec3& q);

    double determinant() const;
    // False (and *out untouched) when the matrix cannot be inverted.
    bool inverse(Mat4* out) const;
};

}  // namespace nme::geom
