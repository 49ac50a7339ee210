/*
 * Matrix is a script object that is also an Affine. The coefficients live in the inherited fields,
 * and every operation, whether inline here or in Matrix.cpp, reads and replaces them in place.
 */
#pragma once
// nme.geom.Matrix: a 2D affine transform (a, b, c, d, tx, ty).
#include "kit/geom/Point.hpp"

namespace nme {

class Matrix : public rt::Object, public geom::Affine {
    RT_CLASS(Matrix)
public:
    Matrix(double a = 1, double b = 0, double c = 0, double d = 1, double tx = 0, double ty = 0)
        : geom::Affine{a, b, c, d, tx, ty} {}
    explicit Matrix(const geom::Affine& m) : geom::Affine(m) {}

    const geom::Affine& affine() const { return *this; }
    void setAffine(const geom::Affine& m) { static_cast<geom::Affine&>(*this) = m; }

    rt::Ref<Matrix> clone() const { return rt::make<Matrix>(affine()); }
    void concat(const Matrix* m);
    void copyFrom(const Matrix* m);
    void createBox(double scaleX, double scaleY, double rotation, double x, double y);
    void createGradientBox(double width, double height, double rotation, double x, double y);
    rt::Ref<Point> deltaTransformPoint(const Point* p) const;
    bool equals(const Matrix* m) const;
    void identity() { setAffine({}); }
    // A singular matrix becomes all-zero coefficients with the negated translation.
    void invert() { setAffine(inverse()); }
    // Composes after the current transform, so an existing translation turns too. The angle is in
    // radians, as std::cos takes it.
    void rotate(double angle) { setAffine(followedBy(geom::Affine::box(1, 1, angle, 0, 0))); }
    void scale(double sx, double sy) { setAffine(followedBy({sx, 0, 0, sy, 0, 0})); }
    void setTo(double na, double nb, double nc, double nd, double ntx, double nty) {
        setAffine({na, nb, nc, nd, ntx, nty});
    }
    rt::Ref<Point> transformPoint(const Point* p) const;
    void translate(double dx, double dy) {
        // Adds straight to the translation, which applies after the linear part.
        tx += dx;
        ty += dy;
    }
    rt::String toString() const override;
};

}  // namespace nme
