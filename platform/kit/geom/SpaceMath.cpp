/*
 * Implements the out-of-line Mat4 members: an axis-angle rotation, optionally about a pivot, a
 * matrix built from a quaternion, and the determinant and inverse. The determinant and inverse
 * share one cofactor expansion. Entries are written through at(row, col), which maps onto the
 * column-major array, so each formula reads in ordinary row-by-column notation.
 */
#include "kit/geom/SpaceMath.hpp"

#include <numbers>

namespace nme::geom {

Mat4 Mat4::rotation(double degrees, Vec3 axis, const Vec3& pivot) {
    double len = axis.length();
    // A zero axis has no direction, so the identity is returned instead of dividing by zero.
    if (len == 0) return Mat4();
    // The axis is normalized here, so callers may pass any nonzero length.
    double x = axis.x / len, y = axis.y / len, z = axis.z / len;
    // Rodrigues' rotation formula with t = 1 - cos. For example, 90 degrees about (0, 0, 1) gives
    // c about 0 and s = 1, so at(0, 1) = -1 and at(1, 0) = 1, which turns (1, 0, 0) into (0, 1,
    // 0).
    double rad = degrees * std::numbers::pi / 180, c = std::cos(rad), s = std::sin(rad), t = 1 - c;
    Mat4 r;
    r.at(0, 0) = t * x * x + c;
    r.at(0, 1) = t * x * y - s * z;
    r.at(0, 2) = t * x * z + s * y;
    r.at(1, 0) = t * x * y + s * z;
    r.at(1, 1) = t * y * y + c;
    r.at(1, 2) = t * y * z - s * x;
    r.at(2, 0) = t * x * z - s * y;
    r.at(2, 1) = t * y * z + s * x;
    r.at(2, 2) = t * z * z + c;
    // A pivot at the origin needs no translations, which saves two matrix products.
    if (pivot.x == 0 && pivot.y == 0 && pivot.z == 0) return r;
    // Read right to left, since times applies its argument first: move the pivot to the origin,
    // rotate, then move back.
    return translation(pivot.x, pivot.y, pivot.z).times(r).times(translation(-pivot.x, -pivot.y, -pivot.z));
}

Mat4 Mat4::fromQuaternion(const Vec3& q) {
    // w is read from the fourth field of Vec3. The result is a pure rotation only when x*x + y*y +
    // z*z + w*w is 1; for example, (0, 0, 0, 1) leaves the identity.
    double x = q.x, y = q.y, z = q.z, w = q.w;
    Mat4 r;
    r.at(0, 0) = 1 - 2 * (y * y + z * z);
    r.at(0, 1) = 2 * (x * y - z * w);
    r.at(0, 2) = 2 * (x * z + y * w);
    r.at(1, 0) = 2 * (x * y + z * w);
    r.at(1, 1) = 1 - 2 * (x * x + z * z);
    r.at(1, 2) = 2 * (y * z - x * w);
    r.at(2, 0) = 2 * (x * z - y * w);
    r.at(2, 1) = 2 * (y * z + x * w);
    r.at(2, 2) = 1 - 2 * (x * x + y * y);
    return r;
}

// The cofactor expansion, shared by determinant and inverse.
namespace {
// Holds the adjugate (the transposed cofactors, in the same column-major layout as Mat4) together
// with the determinant.
struct Cofactors {
    double inv[16];
    double det;
};

// Writes out each 3x3 minor directly from the column-major array of a Mat4, with no loops or
// pivoting.
Cofactors cofactors(const double* m) {
    Cofactors c;
    double* inv = c.inv;
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
             m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
             m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
             m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
              m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
             m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
             m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
             m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
              m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
             m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
             m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
              m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
              m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
             m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
             m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
              m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] + m[8] * m[1] * m[6] -
              m[8] * m[2] * m[5];
    // Laplace expansion along the first column, m[0] to m[3], reuses the cofactors already stored
    // in inv[0], inv[4], inv[8] and inv[12], so no extra minors are computed.
    c.det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
    return c;
}
}  // namespace

// The full expansion runs even though only det is kept.
double Mat4::determinant() const { return cofactors(m).det; }

bool Mat4::inverse(Mat4* out) const {
    Cofactors c = cofactors(m);
    // Determinants that are NaN, infinite or below 1e-12 in size are refused. For example,
    // scaling(1e-5, 1e-5, 1e-5) has determinant 1e-15 and is refused even though it could be
    // inverted.
    if (std::abs(c.det) < 1e-12 || !std::isfinite(c.det)) return false;
    // The adjugate divided by the determinant is the inverse, written in the same column-major
    // order.
    for (int i = 0; i < 16; ++i) out->m[i] = c.inv[i] / c.det;
    return true;
}

}  // namespace nme::geom
