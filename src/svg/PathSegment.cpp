/*
 * Draws each segment kind into a Gfx: every toGfx passes its own fields to a static draw function,
 * which PathSteps::drawStep also calls, so segment objects and compact steps draw alike.
 */
#include "svg/PathSegment.hpp"

namespace kestrin::svg {

void PathSegment::toGfx(gfx::Gfx& gfx, gfx::RenderContext& context) { drawMove(gfx, context, x, y); }

void PathSegment::drawMove(gfx::Gfx& gfx, gfx::RenderContext& context, double x, double y) {
    context.setLast(x, y);
    // The subpath start is taken from what setLast stored in the context, not from the raw x, y.
    context.firstX = context.lastX;
    context.firstY = context.lastY;
    gfx.moveTo(context.lastX, context.lastY);
}

void DrawSegment::toGfx(gfx::Gfx& gfx, gfx::RenderContext& context) { drawLine(gfx, context, x, y, closes); }

void DrawSegment::drawLine(gfx::Gfx& gfx, gfx::RenderContext& context, double x, double y, bool closes) {
    // The close flag adds closePath only after the line to (x, y) has been drawn.
    context.setLast(x, y);
    gfx.lineTo(context.lastX, context.lastY);
    if (closes) gfx.closePath();
}

void QuadraticSegment::toGfx(gfx::Gfx& gfx, gfx::RenderContext& context) { drawCurve(gfx, context, cx, cy, x, y); }

void QuadraticSegment::drawCurve(gfx::Gfx& gfx, gfx::RenderContext& context, double cx, double cy, double x, double y) {
    context.setLast(x, y);
    // The control point goes through transX/transY with both coordinates, while only the end point
    // becomes the context's last point.
    gfx.curveTo(context.transX(cx, cy), context.transY(cx, cy), context.lastX, context.lastY);
}

}  // namespace kestrin::svg
