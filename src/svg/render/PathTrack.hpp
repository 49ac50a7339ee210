#pragma once
// The line a textPath sets its characters along: a path's outline flattened and measured, with
// the point and direction at each distance along it. A move to a new subpath adds no distance.
#include <optional>
#include <vector>

#include "kit/geom/GeomMath.hpp"
#include "kit/raster/PathData.hpp"

namespace kestrin::svg::render {

class PathTrack {
public:
    explicit PathTrack(const nme::PathData& outline);

    double length() const { return length_; }
    struct Place {
        nme::geom::Vec2 at;
        double angle;  // of the direction there, in degrees
    };
    // Nothing before the start or past the end: characters there are not drawn.
    std::optional<Place> at(double distance) const;

private:
    struct Piece {
        nme::geom::Vec2 from, to;
        double start;  // distance along the track where the piece begins
    };
    void lineTo(nme::geom::Vec2 to);

    std::vector<Piece> pieces_;
    nme::geom::Vec2 pen_, subpathStart_;
    double length_ = 0;
};

}  // namespace kestrin::svg::render
