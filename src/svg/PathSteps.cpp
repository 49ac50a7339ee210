#include "svg/PathSteps.hpp"

#include <algorithm>

namespace kestrin::svg {

void PathSteps::append(const PathSegment& segment) {
    switch (segment.getType()) {
    case PathSegment::DRAW: {
        const auto& line = static_cast<const DrawSegment&>(segment);
        return append(line.closes ? CloseStep : LineStep, {line.x, line.y});
    }
    case PathSegment::CURVE: {
        const auto& q = static_cast<const QuadraticSegment&>(segment);
        return append(QuadraticStep, {q.cx, q.cy, q.x, q.y});
    }
    case PathSegment::CUBIC: {
        const auto& c = static_cast<const CubicSegment&>(segment);
        return append(CubicStep, {c.cx1, c.cy1, c.cx2, c.cy2, c.x, c.y});
    }
    case PathSegment::ARC: {
        const auto& a = static_cast<const ArcSegment&>(segment);
        return append(uint8_t(ArcStep + (a.fA ? kArcLarge : 0) + (a.fS ? kArcSweep : 0)),
                      {a.x1, a.y1, a.rx, a.ry, a.phi, a.x, a.y});
    }
    default: return append(MoveStep, {segment.x, segment.y});
    }
}

void PathSteps::clear() {
    kinds_.clear();
    numbers_.clear();
}

void PathSteps::shrink() {
    kinds_.shrink_to_fit();
    numbers_.shrink_to_fit();
}

void PathSteps::draw(gfx::Gfx& gfx, gfx::RenderContext& context, size_t count) const {
    const double* n = numbers_.data();
    const size_t end = std::min(count, kinds_.size());
    for (size_t i = 0; i < end; ++i) {
        const uint8_t kind = kinds_[i];
        switch (kind) {
        case MoveStep: PathSegment::drawMove(gfx, context, n[0], n[1]); break;
        case LineStep: DrawSegment::drawLine(gfx, context, n[0], n[1], false); break;
        case CloseStep: DrawSegment::drawLine(gfx, context, n[0], n[1], true); break;
        case QuadraticStep: QuadraticSegment::drawCurve(gfx, context, n[0], n[1], n[2], n[3]); break;
        case CubicStep: CubicSegment::drawCubic(gfx, context, n[0], n[1], n[2], n[3], n[4], n[5]); break;
        default:
            ArcSegment::drawArc(gfx, context, n[0], n[1], n[2], n[3], n[4], arcLarge(kind), arcSweep(kind), n[5], n[6]);
        }
        n += numbersOf(kind);
    }
}

std::vector<rt::Ref<PathSegment>> PathSteps::segments() const {
    std::vector<rt::Ref<PathSegment>> out;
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
    case MoveStep: return rt::make<MoveSegment>(n[0], n[1]);
    case LineStep: return rt::make<DrawSegment>(n[0], n[1]);
    case CloseStep: {
        auto close = rt::make<DrawSegment>(n[0], n[1]);
        close->closes = true;
        return close;
    }
    case QuadraticStep: return rt::make<QuadraticSegment>(n[0], n[1], n[2], n[3]);
    case CubicStep: return rt::make<CubicSegment>(n[0], n[1], n[2], n[3], n[4], n[5]);
    default:
        return rt::make<ArcSegment>(n[0], n[1], n[2], n[3], n[4], arcLarge(kind), arcSweep(kind), n[5], n[6]);
    }
}

}  // namespace kestrin::svg
