/*
 * Binds the do-nothing Gfx interface to the script runtime as format.gfx.Gfx. Methods that take a
 * record go through wrappers that check the argument first. A script that passes nothing, or the
 * wrong kind of object, then gets a thrown error that names the method. The base beginBlendLayer
 * is defined here as an ordinary layer at full alpha.
 */
#include "svg/gfx/Gfx.hpp"

#include "kit/raster/VectorScene.hpp"
#include "runtime/core/ClassBuilder.hpp"
#include "svg/gfx/BitmapFill.hpp"
#include "svg/gfx/Gradient.hpp"
#include "svg/gfx/Image.hpp"
#include "svg/gfx/LineStyle.hpp"

namespace kestrin::svg::gfx {

namespace {
// Script calls pass records by reference; a missing record is an error, not a crash.
template <class R>
const R& record(rt::Args args, const char* what) {
    // An empty argument list and a value that as<R> does not yield as an R fail the same way, e.g.
    // "Gfx.lineStyle: record expected".
    R* r = args.empty() ? nullptr : args[0].as<R>();
    if (!r) rt::throwError(rt::String("Gfx.") + what + ": record expected");
    return *r;
}
}  // namespace

// The blend mode is dropped: a target without its own override gets a plain unclipped layer at
// alpha 1, which its endLayer closes like any other.
void Gfx::beginBlendLayer(nme::LayerMix) { beginLayer(1, {}); }

RT_REGISTER(Gfx, "format.gfx.Gfx", [](rt::ClassBuilder<Gfx>& b) {
    b.constructor<>()
        .method<&Gfx::geometryOnly>("geometryOnly")
        .method<&Gfx::size>("size(width, height)")
        .method("beginGradientFill(gradient: Gradient): Void", 1,
                [](Gfx& g, rt::Args a) {
                    // The wrapper's null result stands for the script's Void.
                    g.beginGradientFill(record<Gradient>(a, "beginGradientFill"));
                    return rt::Dynamic();
                })
        .method("beginBitmapFill(bitmap: BitmapFill): Void", 1,
                [](Gfx& g, rt::Args a) {
                    g.beginBitmapFill(record<BitmapFill>(a, "beginBitmapFill"));
                    return rt::Dynamic();
                })
        .method<&Gfx::beginFill>("beginFill(color, alpha)")
        .method<&Gfx::endFill>("endFill")
        .method("lineStyle(style: LineStyle): Void", 1,
                [](Gfx& g, rt::Args a) {
                    g.lineStyle(record<LineStyle>(a, "lineStyle"));
                    return rt::Dynamic();
                })
        .method<&Gfx::endLineStyle>("endLineStyle")
        .method<&Gfx::moveTo>("moveTo(x, y)")
        .method<&Gfx::lineTo>("lineTo(x, y)")
        .method<&Gfx::curveTo>("curveTo(cx, cy, x, y)")
        .method<&Gfx::renderText>("renderText(text)")
        .method("renderImage(image: Image): Void", 1,
                [](Gfx& g, rt::Args a) {
                    g.renderImage(record<Image>(a, "renderImage"));
                    return rt::Dynamic();
                })
        .method<&Gfx::eof>("eof");
});

}  // namespace kestrin::svg::gfx
