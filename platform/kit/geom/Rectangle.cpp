/*
 * Implements the Rectangle methods that take objects or allocate results, and registers the class
 * as nme.geom.Rectangle. Point, Rectangle and Matrix arguments go through nonNull first. The
 * geometric work is delegated to the geom::Box base and to Matrix::mapBox, and the results are
 * wrapped in new Rectangle objects. Registration exposes x, y, width and height as fields and the
 * edges, corners and size as properties. The edge and corner setters keep the opposite edge or
 * corner fixed.
 */
#include "kit/geom/Rectangle.hpp"

#include "kit/geom/Matrix.hpp"
#include "runtime/core/ArgPolicy.hpp"
#include "runtime/core/ClassBuilder.hpp"

namespace nme {

// Goes through set_left and set_top so the bottom-right corner stays where it was: (0, 0, 10, 10)
// with topLeft (2, 3) becomes (2, 3, 8, 7).
void Rectangle::set_topLeft(const Point* p) {
    const Point& v = nonNull(p, "value");
    set_left(v.x);
    set_top(v.y);
}

// Moves only the far corner while x and y stay, so (2, 3, 8, 7) with bottomRight (5, 5) becomes
// (2, 3, 3, 2). A point left of or above the origin gives a negative size.
void Rectangle::set_bottomRight(const Point* p) {
    const Point& v = nonNull(p, "value");
    width = v.x - x;
    height = v.y - y;
}

void Rectangle::set_size(const Point* p) {
    const Point& v = nonNull(p, "value");
    width = v.x;
    height = v.y;
}

bool Rectangle::containsPoint(const Point* p) const {
    const Point& v = nonNull(p, "point");
    return contains(v.x, v.y);
}

bool Rectangle::containsRect(const Rectangle* r) const {
    const Rectangle& o = nonNull(r, "rect");
    // An empty rectangle is never reported as contained, even one whose position lies inside these
    // bounds; Box::isEmpty decides what counts as empty.
    if (o.isEmpty()) return false;
    // The comparisons are inclusive, so a non-empty rectangle equal to this one counts as
    // contained.
    return o.x >= x && o.y >= y && o.right() <= right() && o.bottom() <= bottom();
}

// A null argument compares unequal instead of raising error 2007, unlike the other methods here.
bool Rectangle::equals(const Rectangle* r) const {
    return r && r->x == x && r->y == y && r->width == width && r->height == height;
}

void Rectangle::inflatePoint(const Point* p) {
    const Point& v = nonNull(p, "point");
    // x shrinks by v.x and width grows by twice v.x (the same for y), so the centre stays where it
    // was.
    inflate(v.x, v.y);
}

rt::Ref<Rectangle> Rectangle::intersection(const Rectangle* r) const {
    // Box::intersection is named explicitly because this class's own intersection hides every base
    // overload of that name.
    return rt::make<Rectangle>(Box::intersection(nonNull(r, "toIntersect")));
}

// A C++ name of intersects would hide Box::intersects, which the body calls; scripts still see
// this method as intersects.
bool Rectangle::intersectsRect(const Rectangle* r) const { return intersects(nonNull(r, "toIntersect")); }

void Rectangle::offsetPoint(const Point* p) {
    const Point& v = nonNull(p, "point");
    offset(v.x, v.y);
}

rt::Ref<Rectangle> Rectangle::unionRect(const Rectangle* r) const {
    // Registered under the script name union, which is a C++ keyword and so cannot be the member's
    // name.
    return rt::make<Rectangle>(united(nonNull(r, "toUnion")));
}

void Rectangle::copyFrom(const Rectangle* r) {
    const Rectangle& o = nonNull(r, "sourceRect");
    setTo(o.x, o.y, o.width, o.height);
}

rt::Ref<Rectangle> Rectangle::transform(const Matrix* m) const {
    // The matrix does the mapping, given the whole rectangle; a null m raises error 2007 naming
    // parameter m.
    return rt::make<Rectangle>(nonNull(m, "m").mapBox(*this));
}

rt::String Rectangle::toString() const {
    return rt::String("(x=") + rt::numberToString(x) + ", y=" + rt::numberToString(y) +
           ", w=" + rt::numberToString(width) + ", h=" + rt::numberToString(height) + ")";
}

RT_REGISTER(Rectangle, "nme.geom.Rectangle", [](rt::ClassBuilder<Rectangle>& b) {
    b.constructor("x: Float = 0, y: Float = 0, width: Float = 0, height: Float = 0",
                  [](rt::Args a) -> rt::Dynamic {
                      return rt::Dynamic(
                          rt::make<Rectangle>(numberArg(a, 0), numberArg(a, 1), numberArg(a, 2), numberArg(a, 3)));
                  })
        .field<&Rectangle::x>("x")
        .field<&Rectangle::y>("y")
        .field<&Rectangle::width>("width")
        .field<&Rectangle::height>("height")
        .property<&Rectangle::get_left, &Rectangle::set_left>("left")
        .property<&Rectangle::get_right, &Rectangle::set_right>("right")
        .property<&Rectangle::get_top, &Rectangle::set_top>("top")
        .property<&Rectangle::get_bottom, &Rectangle::set_bottom>("bottom")
        .property<&Rectangle::get_topLeft, &Rectangle::set_topLeft>("topLeft")
        .property<&Rectangle::get_bottomRight, &Rectangle::set_bottomRight>("bottomRight")
        .property<&Rectangle::get_size, &Rectangle::set_size>("size")
        .method<&Rectangle::clone>("clone")
        .method("contains(x: Float, y: Float): Bool", 2,
                [](Rectangle& r, rt::Args a) -> rt::Dynamic {
                    // contains comes from the Box base and is bound through a lambda that reads
                    // two positional arguments as floats.
                    return r.contains(rt::arg(a, 0).asFloat(), rt::arg(a, 1).asFloat());
                })
        .method<&Rectangle::containsPoint>("containsPoint(point)")
        .method<&Rectangle::containsRect>("containsRect(rect)")
        .method<&Rectangle::equals>("equals(toCompare)")
        .method<&Rectangle::inflate>("inflate(dx, dy)")
        .method<&Rectangle::inflatePoint>("inflatePoint(point)")
        .method<&Rectangle::intersection>("intersection(toIntersect)")
        .method<&Rectangle::intersectsRect>("intersects(toIntersect)")
        .method("isEmpty(): Bool", 0, [](Rectangle& r, rt::Args) -> rt::Dynamic { return r.isEmpty(); })
        .method<&Rectangle::offset>("offset(dx, dy)")
        .method<&Rectangle::offsetPoint>("offsetPoint(point)")
        .method<&Rectangle::setEmpty>("setEmpty")
        .method<&Rectangle::unionRect>("union(toUnion)")
        .method<&Rectangle::setTo>("setTo(x, y, width, height)")
        .method<&Rectangle::copyFrom>("copyFrom(sourceRect)")
        .method<&Rectangle::transform>("transform(m)")
        .method<&Rectangle::toString>("toString");
});

}  // namespace nme
