#include "svg/gfx/GfxExtent.hpp"

#include "runtime/core/ClassBuilder.hpp"

namespace kestrin::svg::gfx {

void GfxExtent::curveTo(double cx, double cy, double x, double y) {
    addExtent(cx, cy);
    addExtent(x, y);
}

void GfxExtent::addExtent(double x, double y) {
    if (!extent) {
        extent = rt::make<nme::Rectangle>(x, y, 0, 0);
        return;
    }
    // Each edge moves on its own: moving the left or top edge keeps the opposite one.
    if (extent->get_left() > x) extent->set_left(x);
    if (extent->get_right() < x) extent->set_right(x);
    if (extent->get_top() > y) extent->set_top(y);
    if (extent->get_bottom() < y) extent->set_bottom(y);
}

RT_REGISTER(GfxExtent, "format.gfx.GfxExtent", [](rt::ClassBuilder<GfxExtent>& b) {
    b.extends<Gfx>().constructor<>().field<&GfxExtent::extent>("extent").method<&GfxExtent::addExtent>("addExtent(x, y)");
});

}  // namespace kestrin::svg::gfx
