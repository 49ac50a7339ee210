/*
 * Walks a PathSteps outline, whose kinds_ and numbers_ arrays are read together: each loop keeps a
 * pointer into numbers_ and moves it on by numbersOf(kind) after every step. A step's numbers are
 * therefore found only by reading every step before it. One switch on the kind byte serves
 * drawing, and another makes segment objects; send hands the raw steps to any sink.
 */
#include "svg/PathSteps.hpp"

#include <algorithm>

namespace kestrin::svg {

void PathSteps::clear() {
    kinds_.clear();
    numbers_.clear();
}

void PathSteps::draw(gfx::Gfx& gfx, gfx::RenderContext& context, size_t count) const {
    const double* n = numbers_.data();
    // A count above size() is cut to it, so the SIZE_MAX default draws every step and 0 draws
    // none.
    const size_t end = std::min(count, kinds_.size());
    for (size_t i = 0; i < end; ++i) {
        drawStep(gfx, context, kinds_[i], n);
        n += numbersOf(kinds_[i]);
    }
}

void PathSteps::send(StepSink& sink) const {
    const double* n = numbers_.data();
    for (uint8_t kind : kinds_) {
        // Kinds go out unchanged, arc flags included, so a PathSteps sink rebuilds the same
        // outline.
        sink.step(kind, n);
        n += numbersOf(kind);
    }
}

void PathSteps::drawStep(gfx::Gfx& gfx, gfx::RenderContext& context, uint8_t kind, const double* n) {
    switch (kind) {
        case MoveStep:
            return PathSegment::drawMove(gfx, context, n[0], n[1]);
        case LineStep:
            return DrawSegment::drawLine(gfx, context, n[0], n[1], false);
        case CloseStep:
            // A close is a line to its stored point followed by closePath; a plain line passes
            // false and leaves the subpath open.
            return DrawSegment::drawLine(gfx, context, n[0], n[1], true);
        case QuadraticStep:
            return QuadraticSegment::drawCurve(gfx, context, n[0], n[1], n[2], n[3]);
        case CubicStep:
            return CubicSegment::drawCubic(gfx, context, n[0], n[1], n[2], n[3], n[4], n[5]);
        // Every kind from ArcStep up is an arc, ArcStep to ArcStep+3, with the flags decoded from
        // the kind: ArcStep+2 draws with large false and sweep true; n[5], n[6] are the end point
        // after x1 y1 rx ry phi.
        default:
            return ArcSegment::drawArc(gfx, context, n[0], n[1], n[2], n[3], n[4], arcLarge(kind), arcSweep(kind), n[5],
                                       n[6]);
    }
}

std::vector<rt::Ref<PathSegment>> PathSteps::segments() const {
    std::vector<rt::Ref<PathSegment>> out;
    // One segment per kind byte, so the final size is known before the loop.
    out.reserve(kinds_.size());
    const double* n = numbers_.data();
    for (uint8_t kind : kinds_) {
        out.push_back(segmentOf(kind, n));
        n += numbersOf(kind);
    }
    return out;
}

rt::Ref<PathSegment> PathSteps::segmentOf(uint8_t kind, const double* n) {
    switch (kind) {
        case MoveStep:
            return rt::make<MoveSegment>(n[0], n[1]);
        case LineStep:
            return rt::make<DrawSegment>(n[0], n[1]);
        case CloseStep: {
            auto close = rt::make<DrawSegment>(n[0], n[1]);
            // The flag makes this DrawSegment's toGfx close the subpath after its line, as
            // CloseStep does in drawStep.
            close->closes = true;
            return close;
        }
        case QuadraticStep:
            return rt::make<QuadraticSegment>(n[0], n[1], n[2], n[3]);
        case CubicStep:
            return rt::make<CubicSegment>(n[0], n[1], n[2], n[3], n[4], n[5]);
        default:
            return rt::make<ArcSegment>(n[0], n[1], n[2], n[3], n[4], arcLarge(kind), arcSweep(kind), n[5], n[6]);
    }
}

}  // namespace kestrin::svg
