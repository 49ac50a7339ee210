// Script registration of the path segments and their parser.
#include "kit/geom/Matrix.hpp"
#include "runtime/core/ClassBuilder.hpp"
#include "runtime/core/Error.hpp"
#include "svg/PathParser.hpp"
#include "svg/gfx/Gfx.hpp"
#include "svg/gfx/RenderContext.hpp"

namespace kestrin::svg {

// The base class takes x and y and exposes the end point and the previous-point queries shared by
// every segment kind.
RT_REGISTER(PathSegment, "format.svg.PathSegment", [](rt::ClassBuilder<PathSegment>& b) {
    b.constructor<double, double>("x, y")
        .field<&PathSegment::x>("x")
        .field<&PathSegment::y>("y")
        .method<&PathSegment::getType>("getType")
        .method<&PathSegment::prevX>("prevX")
        .method<&PathSegment::prevY>("prevY")
        .method<&PathSegment::prevCX>("prevCX")
        .method<&PathSegment::prevCY>("prevCY")
        // Scripts have no render context of their own: the second argument is the matrix that
        // places the point (identity when null).
        .method("toGfx(gfx: Gfx, matrix: Matrix = nil): Void", 2, [](PathSegment& segment, rt::Args a) {
            auto* target = rt::memberArg<gfx::Gfx*>(a, 0);
            if (!target) rt::throwError("PathSegment.toGfx: Gfx expected");
            auto* m = rt::memberArg<nme::Matrix*>(a, 1);
            // A fresh context is built on each call, so nothing carries over between script calls:
            // a cubic drawn this way starts from the new context's last point, not from the
            // previous segment's end.
            gfx::RenderContext context(m ? m->affine() : nme::geom::Affine{});
            segment.toGfx(*target, context);
            return rt::Dynamic();
        });
});

// The move and draw segments only add their own constructors; fields and methods come from
// PathSegment through extends.
RT_REGISTER(MoveSegment, "format.svg.MoveSegment",
            [](rt::ClassBuilder<MoveSegment>& b) { b.extends<PathSegment>().constructor<double, double>("x, y"); });

RT_REGISTER(DrawSegment, "format.svg.DrawSegment",
            [](rt::ClassBuilder<DrawSegment>& b) { b.extends<PathSegment>().constructor<double, double>("x, y"); });

// The control point is exposed beside the inherited end point.
RT_REGISTER(QuadraticSegment, "format.svg.QuadraticSegment", [](rt::ClassBuilder<QuadraticSegment>& b) {
    b.extends<PathSegment>()
        .constructor<double, double, double, double>("cx, cy, x, y")
        .field<&QuadraticSegment::cx>("cx")
        .field<&QuadraticSegment::cy>("cy");
});

// toQuadratics needs the start point from the caller, because a cubic holds only its two controls
// and its end.
RT_REGISTER(CubicSegment, "format.svg.CubicSegment", [](rt::ClassBuilder<CubicSegment>& b) {
    b.extends<PathSegment>()
        .constructor<double, double, double, double, double, double>("cx1, cy1, cx2, cy2, x, y")
        .field<&CubicSegment::cx1>("cx1")
        .field<&CubicSegment::cy1>("cy1")
        .field<&CubicSegment::cx2>("cx2")
        .field<&CubicSegment::cy2>("cy2")
        .method<&CubicSegment::toQuadratics>("toQuadratics(px, py)")
        // A member, as scripts call it on a segment, and a static, as they reach the class.
        .method("Interp(a: Float, b: Float, frac: Float): Float", 3,
                [](CubicSegment&, rt::Args a) {
                    // The instance form ignores the segment and forwards its three numbers to the
                    // static Interp.
                    return rt::Dynamic(CubicSegment::Interp(rt::arg(a, 0).asFloat(), rt::arg(a, 1).asFloat(),
                                                            rt::arg(a, 2).asFloat()));
                })
        .staticMethod<&CubicSegment::Interp>("Interp(a, b, frac)");
});

// The nine constructor arguments come in this order, with the two flags as booleans.
RT_REGISTER(ArcSegment, "format.svg.ArcSegment", [](rt::ClassBuilder<ArcSegment>& b) {
    b.extends<PathSegment>()
        .constructor<double, double, double, double, double, bool, bool, double, double>(
            "x1, y1, rx, ry, phi, fA, fS, x, y")
        .field<&ArcSegment::x1>("x1")
        .field<&ArcSegment::y1>("y1")
        .field<&ArcSegment::rx>("rx")
        .field<&ArcSegment::ry>("ry")
        .field<&ArcSegment::phi>("phi")
        .field<&ArcSegment::fA>("fA")
        .field<&ArcSegment::fS>("fS");
});

// The parser's last move point and previous segment are plain fields, so scripts can read and set
// them; sCommandArgs is exposed as a static variable beside commandArgs.
RT_REGISTER(PathParser, "format.svg.PathParser", [](rt::ClassBuilder<PathParser>& b) {
    b.constructor<>()
        .field<&PathParser::lastMoveX>("lastMoveX")
        .field<&PathParser::lastMoveY>("lastMoveY")
        .field<&PathParser::prev>("prev")
        .method<&PathParser::parse>("parse(path, convertCubics)")
        .method<&PathParser::createCommand>("createCommand(code, args)")
        .staticMethod<&PathParser::commandArgs>("commandArgs(code)")
        .method<&PathParser::prevX>("prevX")
        .method<&PathParser::prevY>("prevY")
        .method<&PathParser::prevCX>("prevCX")
        .method<&PathParser::prevCY>("prevCY")
        .staticVar<&PathParser::sCommandArgs>("sCommandArgs");
});

}  // namespace kestrin::svg
