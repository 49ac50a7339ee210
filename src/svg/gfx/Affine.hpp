#pragma once
// A 2D affine transform (a, b, c, d, tx, ty) as the drawing layer passes it around; a point maps
// to (a·x + c·y + tx, b·x + d·y + ty).
namespace kestrin::svg::gfx {

struct Affine {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    double mapX(double x, double y) const { return a * x + c * y + tx; }
    double mapY(double x, double y) const { return b * x + d * y + ty; }

    // This transform applied first, then `then`.
    Affine followedBy(const Affine& then) const {
        return {a * then.a + b * then.c, a * then.b + b * then.d,
                c * then.a + d * then.c, c * then.b + d * then.d,
                tx * then.a + ty * then.c + then.tx, tx * then.b + ty * then.d + then.ty};
    }
};

}  // namespace kestrin::svg::gfx
