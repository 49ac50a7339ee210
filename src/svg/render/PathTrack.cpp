/*
 * Flattens an outline into straight pieces, each stamped with the distance where it begins, so a
 * lookup by distance can binary-search them. Quadratic and cubic curves are sampled at evenly
 * spaced parameters, and a close adds a piece back to the subpath's start.
 */
#include "svg/render/PathTrack.hpp"

#include <algorithm>
#include <cmath>

namespace kestrin::svg::render {

using nme::geom::Vec2;

namespace {
// Each curve goes as this many straight pieces: fine enough for glyphs set along it. A long
// outline's curves go as fewer, so the track stays within some megabytes.
constexpr int kCurvePieces = 16;
constexpr size_t kMostPieces = 1 << 18;
}  // namespace

PathTrack::PathTrack(const nme::PathData& outline) {
    // With kMostPieces at 262144: 1000 steps give 262, clamped to 16 pieces a curve; 100000 steps
    // give 2; past 262144 steps, 1.
    const int curvePieces = int(std::clamp<size_t>(kMostPieces / std::max<size_t>(outline.size(), 1), 1, kCurvePieces));
    outline.forEach([&](nme::PathData::Step step, const double* p) {
        switch (step) {
            case nme::PathData::Move:
                pen_ = subpathStart_ = {p[0], p[1]};
                break;
            case nme::PathData::Line:
                lineTo({p[0], p[1]});
                break;
            case nme::PathData::Quad: {
                // p0 is held because lineTo moves pen_ with each sample, while every sample needs
                // the curve's own start.
                const Vec2 p0 = pen_;
                for (int i = 1; i <= curvePieces; ++i) {
                    const double t = double(i) / curvePieces, u = 1 - t;
                    lineTo({u * u * p0.x + 2 * u * t * p[0] + t * t * p[2],
                            u * u * p0.y + 2 * u * t * p[1] + t * t * p[3]});
                }
                break;
            }
            case nme::PathData::Cubic: {
                const Vec2 p0 = pen_;
                for (int i = 1; i <= curvePieces; ++i) {
                    const double t = double(i) / curvePieces, u = 1 - t;
                    const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
                    lineTo({a * p0.x + b * p[0] + c * p[2] + d * p[4], a * p0.y + b * p[1] + c * p[3] + d * p[5]});
                }
                break;
            }
            case nme::PathData::Close:
                lineTo(subpathStart_);
                break;
        }
    });
}

void PathTrack::lineTo(Vec2 to) {
    const double dx = to.x - pen_.x, dy = to.y - pen_.y, piece = std::hypot(dx, dy);
    // Zero-length and non-finite pieces are skipped, so each stored piece has a positive length
    // and at() never divides by zero; the pen still moves.
    if (std::isfinite(piece) && piece > 0) {
        pieces_.push_back({pen_, to, length_});
        length_ += piece;
    }
    pen_ = to;
}

std::optional<PathTrack::Place> PathTrack::at(double distance) const {
    if (pieces_.empty() || !(distance >= 0 && distance <= length_)) return std::nullopt;
    // The last piece that begins at or before the distance.
    auto it = std::upper_bound(pieces_.begin(), pieces_.end(), distance,
                               [](double d, const Piece& p) { return d < p.start; });
    // The first piece starts at 0 and distance is at least 0, so upper_bound lands past it and
    // prev is valid.
    const Piece& piece = *std::prev(it);
    const double dx = piece.to.x - piece.from.x, dy = piece.to.y - piece.from.y;
    // min holds rounding at the piece's end; the angle is the whole piece's direction.
    const double share = std::min(1.0, (distance - piece.start) / std::hypot(dx, dy));
    return Place{{piece.from.x + dx * share, piece.from.y + dy * share}, std::atan2(dy, dx) * 180 / M_PI};
}

}  // namespace kestrin::svg::render
