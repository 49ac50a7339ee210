/*
 * Script class nme.geom.Matrix over the plain Affine value. Each mutator computes a new Affine
 * from the current one and stores it with setAffine, and the point methods return fresh Point
 * objects. The registration binds the six coefficients as fields, and the box builders go through
 * boxCall so their trailing arguments can be left out.
 */
#include "kit/geom/Matrix.hpp"

#include "runtime/core/ArgPolicy.hpp"
#include "runtime/core/ClassBuilder.hpp"

namespace nme {

// A gradient box maps the unit gradient square (-819.2 .. 819.2) onto the box.
static constexpr double kGradientSquare = 1638.4;

// The receiver runs first and `m` second. A translation by 10 concatenated with a scale of 2 gives
// a = d = 2 and tx = 20, so the translation is scaled too.
void Matrix::concat(const Matrix* m) { setAffine(followedBy(nonNull(m, "m").affine())); }

void Matrix::copyFrom(const Matrix* m) { setAffine(nonNull(m, "sourceMatrix").affine()); }

void Matrix::createBox(double scaleX, double scaleY, double rotation, double x, double y) {
    setAffine(geom::Affine::box(scaleX, scaleY, rotation, x, y));
}

// The gradient square is scaled to the box size and centred on it. Width 200 and height 100 at 0,0
// give a ≈ 0.122, d ≈ 0.061, tx = 100 and ty = 50.
void Matrix::createGradientBox(double width, double height, double rotation, double x, double y) {
    setAffine(
        geom::Affine::box(width / kGradientSquare, height / kGradientSquare, rotation, x + width / 2, y + height / 2));
}

rt::Ref<Point> Matrix::deltaTransformPoint(const Point* p) const {
    const Point& v = nonNull(p, "point");
    // mapDelta leaves out tx and ty, so a matrix with tx = 5 maps (1, 1) to (1, 1) here but to (6,
    // 1) in transformPoint.
    return rt::make<Point>(mapDelta(v.x, v.y));
}

rt::Ref<Point> Matrix::transformPoint(const Point* p) const {
    const Point& v = nonNull(p, "point");
    return rt::make<Point>(map(v.x, v.y));
}

bool Matrix::equals(const Matrix* m) const {
    // A null argument gives false. The coefficients compare exactly, so a NaN anywhere never
    // matches.
    return m && m->a == a && m->b == b && m->c == c && m->d == d && m->tx == tx && m->ty == ty;
}

rt::String Matrix::toString() const {
    using rt::numberToString;
    return rt::String("(a=") + numberToString(a) + ", b=" + numberToString(b) + ", c=" + numberToString(c) +
           ", d=" + numberToString(d) + ", tx=" + numberToString(tx) + ", ty=" + numberToString(ty) + ")";
}

// createBox and createGradientBox take rotation and position as optional trailing arguments.
template <void (Matrix::*Build)(double, double, double, double, double)>
static rt::Dynamic boxCall(Matrix& m, rt::Args a) {
    (m.*Build)(numberArg(a, 0, 0), numberArg(a, 1, 0), numberArg(a, 2, 0), numberArg(a, 3, 0), numberArg(a, 4, 0));
    // Each of the five parameters falls back to 0 when missing or nil, the scales included. The
    // call returns an empty Dynamic.
    return {};
}

RT_REGISTER(Matrix, "nme.geom.Matrix", [](rt::ClassBuilder<Matrix>& b) {
    b.constructor("a: Float = 1, b: Float = 0, c: Float = 0, d: Float = 1, tx: Float = 0, ty: Float = 0",
                  [](rt::Args a) -> rt::Dynamic {
                      return rt::Dynamic(rt::make<Matrix>(numberArg(a, 0), numberArg(a, 1), numberArg(a, 2),
                                                          numberArg(a, 3), numberArg(a, 4), numberArg(a, 5)));
                  })
        .field<&Matrix::a>("a")
        .field<&Matrix::b>("b")
        .field<&Matrix::c>("c")
        .field<&Matrix::d>("d")
        .field<&Matrix::tx>("tx")
        .field<&Matrix::ty>("ty")
        .method<&Matrix::clone>("clone")
        .method<&Matrix::concat>("concat(m)")
        .method<&Matrix::copyFrom>("copyFrom(sourceMatrix)")
        .method("createBox(scaleX: Float, scaleY: Float, rotation: Float = 0, tx: Float = 0, ty: Float = 0)", 5,
                &boxCall<&Matrix::createBox>)
        .method("createGradientBox(width: Float, height: Float, rotation: Float = 0, tx: Float = 0, ty: Float = 0)", 5,
                &boxCall<&Matrix::createGradientBox>)
        .method<&Matrix::deltaTransformPoint>("deltaTransformPoint(point)")
        .method<&Matrix::equals>("equals(m)")
        .method<&Matrix::identity>("identity")
        // Scripts get the matrix back, so calls can chain.
        .method("invert(): nme.geom.Matrix", 0,
                [](Matrix& m, rt::Args) -> rt::Dynamic {
                    m.invert();
                    // Wraps the receiver itself rather than a copy, so the result and the matrix
                    // it was called on are one object.
                    return rt::Dynamic(rt::Ref<Matrix>(&m));
                })
        .method<&Matrix::rotate>("rotate(angle)")
        .method<&Matrix::scale>("scale(sx, sy)")
        .method<&Matrix::setTo>("setTo(a, b, c, d, tx, ty)")
        .method<&Matrix::transformPoint>("transformPoint(point)")
        .method<&Matrix::translate>("translate(dx, dy)")
        .method<&Matrix::toString>("toString");
});

}  // namespace nme
