/*
 * Grows one rectangle over every point it is given. beginLayer saves the current rectangle with
 * the layer's clip box and starts a fresh one. endLayer cuts the inner rectangle to that box and
 * merges the result into the saved one.
 */
#include "svg/gfx/GfxExtent.hpp"

#include <algorithm>

#include "runtime/core/ClassBuilder.hpp"

namespace kestrin::svg::gfx {

// The control point counts too, so the box can be larger than the curve itself.
void GfxExtent::curveTo(double cx, double cy, double x, double y) {
    addExtent(cx, cy);
    addExtent(x, y);
}

void GfxExtent::addExtent(double x, double y) {
    if (!extent) {
        // The first point gives a zero-size rectangle at that point.
        extent = rt::make<nme::Rectangle>(x, y, 0, 0);
        return;
    }
    // Each edge moves on its own: moving the left or top edge keeps the opposite one.
    if (extent->get_left() > x) extent->set_left(x);
    if (extent->get_right() < x) extent->set_right(x);
    if (extent->get_top() > y) extent->set_top(y);
    if (extent->get_bottom() < y) extent->set_bottom(y);
}

void GfxExtent::beginLayer(double, const std::vector<nme::ClipShape>& clip) {
    outer_.push_back({extent, nme::clipExtent(clip), !clip.empty()});
    extent = nullptr;
}

void GfxExtent::endLayer() {
    // An endLayer with no layer open is ignored.
    if (outer_.empty()) return;
    Outer o = std::move(outer_.back());
    outer_.pop_back();
    rt::Ref<nme::Rectangle> inner = extent;
    extent = o.extent;
    if (!inner) return;
    double left = inner->x, top = inner->y, right = inner->x + inner->width, bottom = inner->y + inner->height;
    if (o.clipped) {
        if (o.clip.empty) return;
        // E.g. inner (0,0)-(10,10) with a clip at x=5, y=5, 10 by 10 gives (5,5)-(10,10).
        left = std::max(left, o.clip.x);
        top = std::max(top, o.clip.y);
        right = std::min(right, o.clip.x + o.clip.width);
        bottom = std::min(bottom, o.clip.y + o.clip.height);
        if (!(right >= left && bottom >= top)) return;  // nothing of it inside the clip
    }
    addExtent(left, top);
    addExtent(right, bottom);
}

RT_REGISTER(GfxExtent, "format.gfx.GfxExtent", [](rt::ClassBuilder<GfxExtent>& b) {
    b.extends<Gfx>().constructor<>().field<&GfxExtent::extent>("extent").method<&GfxExtent::addExtent>(
        "addExtent(x, y)");
});

}  // namespace kestrin::svg::gfx
