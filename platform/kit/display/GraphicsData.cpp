/*
 * Script classes for the data objects that drawGraphicsData takes. Each class stores its
 * constructor arguments as fields, and its drawOn replays them as a Graphics call. The fields keep
 * raw Dynamic values, and conversion is left to GraphicsArgs at draw time, so a field changed
 * after construction takes effect on the next draw. Registration declares the script-visible
 * constructor, the fields and, for paths, the methods that build them. Several constructors
 * replace an explicit null argument with the default their signature declares.
 */
#include "kit/display/GraphicsData.hpp"

#include "kit/display/Graphics.hpp"
#include "kit/display/GraphicsArgs.hpp"
#include "runtime/core/ArgPolicy.hpp"
#include "runtime/core/ClassBuilder.hpp"

namespace nme {

// Registered once, on the first call, through the function-local static; every class registered
// below implements this interface.
rt::Class* IGraphicsData::interfaceClass() {
    static rt::Class* c = rt::registerInterface("nme.display.IGraphicsData");
    return c;
}

// colorValue keeps only the low 24 bits of whatever color holds.
void GraphicsSolidFill::drawOn(Graphics& g) const { g.beginFill(colorValue(color), alpha); }

// The order must match the positions gradientPaint reads, with type first and focalPointRatio
// last; reordering would feed, say, alphas in as colors.
std::vector<rt::Dynamic> GraphicsGradientFill::args() const {
    return {type, colors, alphas, ratios, matrix, spreadMethod, interpolationMethod, focalPointRatio};
}
void GraphicsGradientFill::drawOn(Graphics& g) const { g.beginGradientFill(args()); }

// Same positional contract, with bitmapPaint.
std::vector<rt::Dynamic> GraphicsBitmapFill::args() const { return {bitmapData, matrix, repeat, smooth}; }
void GraphicsBitmapFill::drawOn(Graphics& g) const { g.beginBitmapFill(args()); }

void GraphicsEndFill::drawOn(Graphics& g) const { g.endFill(); }

// A solid fill supplies the line colour and alpha; any other fill, or none, starts from colour 0
// at alpha 1. A null caps becomes "none" because capsFrom would otherwise read the empty key as
// round ends.
void GraphicsStroke::drawOn(Graphics& g) const {
    auto* solid = fill.as<GraphicsSolidFill>();
    const rt::Dynamic line[] = {thickness,
                                solid ? solid->color : rt::Dynamic(0),
                                solid ? solid->alpha : 1.0,
                                pixelHinting,
                                scaleMode,
                                caps.isNull() ? rt::Dynamic("none") : caps,
                                joints,
                                miterLimit};
    g.lineStyle(line);
    // lineStyle runs first so that thickness, caps and joints are set, and then a gradient or
    // bitmap fill supplies the line's paint; other fill types keep the solid line.
    if (auto* gradient = fill.as<GraphicsGradientFill>()) g.lineGradientStyle(gradient->args());
    else if (auto* bitmap = fill.as<GraphicsBitmapFill>()) g.lineBitmapStyle(bitmap->args());
}

// Creates the arrays on demand because both fields are nullable and a script may have set them to
// null. Each call appends one command followed by its coordinates, e.g. two numbers for a single
// point.
void GraphicsPath::add(int command, std::initializer_list<double> values) {
    if (!commands) commands = rt::make<rt::Array>();
    if (!data) data = rt::make<rt::Array>();
    commands->push(command);
    for (double v : values) data->push(v);
}

// winding is passed as it stands: drawPath reads "evenOdd" as even-odd and any other text as
// non-zero.
void GraphicsPath::drawOn(Graphics& g) const { g.drawPath(commands, data, winding); }

void GraphicsTrianglePath::drawOn(Graphics& g) const { g.drawTriangles(vertices, indices, uvtData, culling); }

static rt::Ref<rt::Array> arrayArg(rt::Args a, size_t i) { return rt::lenientArg<rt::Ref<rt::Array>>(a, i); }

RT_REGISTER(GraphicsSolidFill, "nme.display.GraphicsSolidFill", [](rt::ClassBuilder<GraphicsSolidFill>& b) {
    b.implements(IGraphicsData::interfaceClass())
        .constructor("color: Int = 0, alpha: Float = 1",
                     [](rt::Args a) -> rt::Dynamic {
                         // A null colour becomes 0, which is black once colorValue masks it.
                         return rt::Dynamic(rt::make<GraphicsSolidFill>(
                             rt::arg(a, 0).isNull() ? rt::Dynamic(0) : rt::arg(a, 0), numberArg(a, 1)));
                     })
        .field<&GraphicsSolidFill::color>("color")
        .field<&GraphicsSolidFill::alpha>("alpha");
});

RT_REGISTER(GraphicsGradientFill, "nme.display.GraphicsGradientFill", [](rt::ClassBuilder<GraphicsGradientFill>& b) {
    b.implements(IGraphicsData::interfaceClass())
        .constructor(
            "type: String = \"linear\", colors: Array = nil, alphas: Array = nil, ratios: Array = nil, "
            "matrix: nme.geom.Matrix = nil, spreadMethod: String = \"pad\", "
            "interpolationMethod: String = \"rgb\", focalPointRatio: Float = 0",
            [](rt::Args a) -> rt::Dynamic {
                auto f = rt::make<GraphicsGradientFill>();
                // Null type, spreadMethod and interpolationMethod get the same texts the signature
                // declares.
                f->type = rt::arg(a, 0).isNull() ? rt::Dynamic("linear") : rt::arg(a, 0);
                f->colors = rt::arg(a, 1);
                f->alphas = rt::arg(a, 2);
                f->ratios = rt::arg(a, 3);
                f->matrix = rt::arg(a, 4);
                f->spreadMethod = rt::arg(a, 5).isNull() ? rt::Dynamic("pad") : rt::arg(a, 5);
                f->interpolationMethod = rt::arg(a, 6).isNull() ? rt::Dynamic("rgb") : rt::arg(a, 6);
                f->focalPointRatio = numberArg(a, 7);
                return rt::Dynamic(f);
            })
        .field<&GraphicsGradientFill::type>("type")
        .field<&GraphicsGradientFill::colors>("colors")
        .field<&GraphicsGradientFill::alphas>("alphas")
        .field<&GraphicsGradientFill::ratios>("ratios")
        .field<&GraphicsGradientFill::matrix>("matrix", rt::nullable)
        .field<&GraphicsGradientFill::spreadMethod>("spreadMethod")
        .field<&GraphicsGradientFill::interpolationMethod>("interpolationMethod")
        .field<&GraphicsGradientFill::focalPointRatio>("focalPointRatio");
});

RT_REGISTER(GraphicsBitmapFill, "nme.display.GraphicsBitmapFill", [](rt::ClassBuilder<GraphicsBitmapFill>& b) {
    b.implements(IGraphicsData::interfaceClass())
        .constructor(
            "bitmapData: nme.display.BitmapData = nil, matrix: nme.geom.Matrix = nil, "
            "repeat: Bool = true, smooth: Bool = false",
            [](rt::Args a) -> rt::Dynamic {
                auto f = rt::make<GraphicsBitmapFill>();
                f->bitmapData = rt::arg(a, 0);
                f->matrix = rt::arg(a, 1);
                // The repeat and smooth flags are stored without conversion; bitmapPaint applies
                // its own defaults when the fill is drawn.
                f->repeat = boolArg(a, 2);
                f->smooth = boolArg(a, 3);
                return rt::Dynamic(f);
            })
        .field<&GraphicsBitmapFill::bitmapData>("bitmapData", rt::nullable)
        .field<&GraphicsBitmapFill::matrix>("matrix", rt::nullable)
        .field<&GraphicsBitmapFill::repeat>("repeat")
        .field<&GraphicsBitmapFill::smooth>("smooth");
});

RT_REGISTER(GraphicsEndFill, "nme.display.GraphicsEndFill", [](rt::ClassBuilder<GraphicsEndFill>& b) {
    b.implements(IGraphicsData::interfaceClass()).constructor<>();
});

RT_REGISTER(GraphicsStroke, "nme.display.GraphicsStroke", [](rt::ClassBuilder<GraphicsStroke>& b) {
    b.implements(IGraphicsData::interfaceClass())
        .constructor(
            "thickness: Float = NaN, pixelHinting: Bool = false, scaleMode: String = \"normal\", "
            "caps: String = \"none\", joints: String = \"round\", miterLimit: Float = 3, "
            "fill: Dynamic = nil",
            [](rt::Args a) -> rt::Dynamic {
                auto s = rt::make<GraphicsStroke>();
                // With the declared NaN default, drawing this stroke ends stroking, because
                // lineStyleFrom treats a non-finite thickness as inactive.
                s->thickness = numberArg(a, 0);
                s->pixelHinting = boolArg(a, 1);
                s->scaleMode = rt::arg(a, 2).isNull() ? rt::Dynamic("normal") : rt::arg(a, 2);
                // Null caps become "none", matching the signature's default.
                s->caps = rt::arg(a, 3).isNull() ? rt::Dynamic("none") : rt::arg(a, 3);
                s->joints = rt::arg(a, 4).isNull() ? rt::Dynamic("round") : rt::arg(a, 4);
                s->miterLimit = numberArg(a, 5);
                s->fill = rt::arg(a, 6);
                return rt::Dynamic(s);
            })
        .field<&GraphicsStroke::thickness>("thickness")
        .field<&GraphicsStroke::pixelHinting>("pixelHinting")
        .field<&GraphicsStroke::scaleMode>("scaleMode")
        .field<&GraphicsStroke::caps>("caps")
        .field<&GraphicsStroke::joints>("joints")
        .field<&GraphicsStroke::miterLimit>("miterLimit")
        .field<&GraphicsStroke::fill>("fill");
});

RT_REGISTER(GraphicsPath, "nme.display.GraphicsPath", [](rt::ClassBuilder<GraphicsPath>& b) {
    b.implements(IGraphicsData::interfaceClass())
        .constructor("commands: Array<Int> = nil, data: Array<Float> = nil, winding: String = \"evenOdd\"",
                     [](rt::Args a) -> rt::Dynamic {
                         auto p = rt::make<GraphicsPath>();
                         // After construction both arrays are non-null, so drawPath gets arrays
                         // even when the script passed none.
                         p->commands = arrayArg(a, 0) ? arrayArg(a, 0) : rt::make<rt::Array>();
                         p->data = arrayArg(a, 1) ? arrayArg(a, 1) : rt::make<rt::Array>();
                         p->winding = textArg(a, 2);
                         return rt::Dynamic(p);
                     })
        .field<&GraphicsPath::commands>("commands", rt::nullable)
        .field<&GraphicsPath::data>("data", rt::nullable)
        .field<&GraphicsPath::winding>("winding")
        .method<&GraphicsPath::moveTo>("moveTo(x, y)")
        .method<&GraphicsPath::lineTo>("lineTo(x, y)")
        .method<&GraphicsPath::curveTo>("curveTo(cx, cy, x, y)")
        .method<&GraphicsPath::cubicCurveTo>("cubicCurveTo(c1x, c1y, c2x, c2y, x, y)")
        .method<&GraphicsPath::wideMoveTo>("wideMoveTo(x, y)")
        .method<&GraphicsPath::wideLineTo>("wideLineTo(x, y)");
});

RT_REGISTER(GraphicsTrianglePath, "nme.display.GraphicsTrianglePath", [](rt::ClassBuilder<GraphicsTrianglePath>& b) {
    b.implements(IGraphicsData::interfaceClass())
        .constructor(
            "vertices: Array<Float> = nil, indices: Array<Int> = nil, uvtData: Array<Float> = nil, "
            "culling: String = \"none\"",
            [](rt::Args a) -> rt::Dynamic {
                auto t = rt::make<GraphicsTrianglePath>();
                // Unlike GraphicsPath, these arrays stay null when not given, and drawTriangles
                // receives them as they are.
                t->vertices = arrayArg(a, 0);
                t->indices = arrayArg(a, 1);
                t->uvtData = arrayArg(a, 2);
                // A null culling becomes "none", which cullingFrom also maps to no culling.
                t->culling = rt::arg(a, 3).isNull() ? rt::Dynamic("none") : rt::arg(a, 3);
                return rt::Dynamic(t);
            })
        .field<&GraphicsTrianglePath::vertices>("vertices")
        .field<&GraphicsTrianglePath::indices>("indices", rt::nullable)
        .field<&GraphicsTrianglePath::uvtData>("uvtData")
        .field<&GraphicsTrianglePath::culling>("culling");
});

}  // namespace nme
