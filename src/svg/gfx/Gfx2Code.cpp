/*
 * Turns each drawing call it overrides into one text line pushed onto `commands`, in call order.
 * Numbers use the runtime's own number text, and f2a snaps alphas, thicknesses and matrix parts
 * that lie near 0 or 1. Enumeration indices become the constructor names from the DrawEnums
 * tables. Calls it does not override, such as bitmap fills, layers and cubics, add nothing.
 */
#include "svg/gfx/Gfx2Code.hpp"

#include <cmath>

#include "runtime/core/ClassBuilder.hpp"
#include "svg/gfx/Gradient.hpp"
#include "svg/gfx/LineStyle.hpp"

namespace kestrin::svg::gfx {

namespace {

std::string plain(double v) { return rt::toString(rt::Dynamic(v)).str(); }
std::string integer(int v) { return std::to_string(v); }
// kNoValue and any index outside the table give the text of a null value.
std::string name(const DrawEnum& table, int index) { return rt::toString(table.nameOf(index)).str(); }

template <class T>
std::string list(const std::vector<T>& values) {
    std::string out = "[";
    for (size_t i = 0; i < values.size(); ++i) {
        if (i) out += ',';
        out += rt::toString(rt::Dynamic(values[i])).str();
    }
    return out + "]";
}

}  // namespace

rt::String Gfx2Code::f2a(double x) {
    // E.g. 0.9999995 gives "1" and -0.0000004 gives "0", while 0.5 keeps its plain text.
    if (std::fabs(x) < 0.000001) return "0";
    if (std::fabs(1 - x) < 0.000001) return "1";
    return plain(x);
}

// Parts go in a, b, c, d, tx, ty order, so the identity ends in "(1,0,0,1,0,0)".
rt::String Gfx2Code::newMatrix(const nme::geom::Affine& m) {
    std::string out = "DOMDocument Matrix(";
    const double parts[] = {m.a, m.b, m.c, m.d, m.tx, m.ty};
    for (size_t i = 0; i < 6; ++i) {
        if (i) out += ',';
        out += f2a(parts[i]).view();
    }
    return out + ")";
}

void Gfx2Code::add(std::string_view line) { commands->push(rt::Dynamic(line)); }

void Gfx2Code::beginGradientFill(const Gradient& g) {
    add("g.beginGradientFill(" + name(gradientTypes, g.type) + "," + list(g.colors) + "," + list(g.alphas) + "," +
        list(g.ratios) + "," + newMatrix(*g.matrix).str() + "," + name(spreadMethods, g.spread) + "," +
        name(interpolationMethods, g.interp) + "," + plain(g.focus) + ");");
}

// The colour is written as a decimal integer, not in hex.
void Gfx2Code::beginFill(int color, double alpha) {
    add("g.beginFill(" + integer(color) + "," + f2a(alpha).str() + ");");
}

void Gfx2Code::endFill() { add("g.endFill();"); }

void Gfx2Code::lineStyle(const LineStyle& s) {
    add("g.lineStyle(" + f2a(s.thickness).str() + "," + integer(s.color) + "," + f2a(s.alpha).str() + "," +
        (s.pixelHinting ? "true" : "false") + "," + name(scaleModes, s.scaleMode) + "," +
        name(capsStyles, s.capsStyle) + "," + name(jointStyles, s.jointStyle) + "," + f2a(s.miterLimit).str() + ");");
}

void Gfx2Code::endLineStyle() { add("g.lineStyle();"); }

// Coordinates use plain rather than f2a, so tiny values keep their full text.
void Gfx2Code::moveTo(double x, double y) { add("g.moveTo(" + plain(x) + "," + plain(y) + ");"); }

void Gfx2Code::lineTo(double x, double y) { add("g.lineTo(" + plain(x) + "," + plain(y) + ");"); }

void Gfx2Code::curveTo(double cx, double cy, double x, double y) {
    add("g.curveTo(" + plain(cx) + "," + plain(cy) + "," + plain(x) + "," + plain(y) + ");");
}

RT_REGISTER(Gfx2Code, "format.gfx.Gfx2Code", [](rt::ClassBuilder<Gfx2Code>& b) {
    b.extends<Gfx>()
        .constructor<>()
        .field<&Gfx2Code::commands>("commands", false)
        .staticMethod<&Gfx2Code::f2a>("f2a(x)")
        .method("newMatrix", 1, [](Gfx2Code&, rt::Args a) {
            // A null result from memberArg is written as a default-constructed Affine.
            auto* m = rt::memberArg<nme::Matrix*>(a, 0);
            return rt::Dynamic(Gfx2Code::newMatrix(m ? m->affine() : nme::geom::Affine{}));
        });
});

}  // namespace kestrin::svg::gfx
