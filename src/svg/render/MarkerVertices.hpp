#pragma once
// The vertices of an outline where markers go, each with the angle a marker of orient="auto"
// takes there: along the path at its ends, halfway between the segments that meet elsewhere.
#include <cstdint>
#include <optional>
#include <vector>

#include "kit/geom/GeomMath.hpp"
#include "svg/PathSteps.hpp"

namespace kestrin::svg::render {

class MarkerVertices final : public StepSink {
public:
    struct Vertex {
        nme::geom::Vec2 at;
        double angle = 0;  // degrees
    };

    void step(uint8_t kind, const double* numbers) override;
    // Every vertex in path order: the first is the start marker's, the last the end marker's.
    std::vector<Vertex> vertices() const;

private:
    struct Point {
        nme::geom::Vec2 at;
        std::optional<nme::geom::Vec2> in = std::nullopt,
                                       out = std::nullopt;  // directions of the segments ending and starting here
    };
    void segmentTo(nme::geom::Vec2 end, nme::geom::Vec2 startDirection, nme::geom::Vec2 endDirection);

    std::vector<Point> points_;
    size_t subpathStart_ = 0;
};

}  // namespace kestrin::svg::render
