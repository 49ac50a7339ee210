#include "svg/PathSegment.hpp"

namespace kestrin::svg {

void PathSegment::toGfx(gfx::Gfx& gfx, gfx::RenderContext& context) {
    context.setLast(x, y);
    context.firstX = context.lastX;
    context.firstY = context.lastY;
    gfx.moveTo(context.lastX, context.lastY);
}

void DrawSegment::toGfx(gfx::Gfx& gfx, gfx::RenderContext& context) {
    context.setLast(x, y);
    gfx.lineTo(context.lastX, context.lastY);
    if (closes) gfx.closePath();
}

void QuadraticSegment::toGfx(gfx::Gfx& gfx, gfx::RenderContext& context) {
    context.setLast(x, y);
    gfx.curveTo(context.transX(cx, cy), context.transY(cx, cy), context.lastX, context.lastY);
}

}  // namespace kestrin::svg
