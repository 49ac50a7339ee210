#pragma once
// A path as drawing steps: one tag byte a step and the steps' points in one flat array, so a
// point costs its two numbers and a byte however long the path grows.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace nme {

class PathData {
public:
    enum Step : uint8_t { Move, Line, Quad, Cubic, Close };
    // Points a step carries: the end point last, control points before it.
    static constexpr int pointsOf(Step s) { return s == Quad ? 2 : s == Cubic ? 3 : s == Close ? 0 : 1; }

    void moveTo(double x, double y) { add(Move, {x, y}); }
    void lineTo(double x, double y) { add(Line, {x, y}); }
    void quadTo(double cx, double cy, double x, double y) { add(Quad, {cx, cy, x, y}); }
    void cubicTo(double c1x, double c1y, double c2x, double c2y, double x, double y) {
        add(Cubic, {c1x, c1y, c2x, c2y, x, y});
    }
    void close() { steps_.push_back(Close); }
    // One step with its points (2 * pointsOf(step) numbers).
    void add(Step step, const double* points) {
        steps_.push_back(step);
        points_.insert(points_.end(), points, points + 2 * pointsOf(step));
    }

    bool empty() const { return steps_.empty(); }
    size_t size() const { return steps_.size(); }
    void clear() {
        steps_.clear();
        points_.clear();
    }
    void reserve(size_t steps, size_t points) {
        steps_.reserve(steps);
        points_.reserve(points);
    }
    void shrinkToFit() {
        steps_.shrink_to_fit();
        points_.shrink_to_fit();
    }
    // True when some step draws (a move or a close alone has no extent).
    bool hasSegments() const {
        for (uint8_t s : steps_)
            if (s != Move && s != Close) return true;
        return false;
    }

    const std::vector<uint8_t>& steps() const { return steps_; }
    const std::vector<double>& points() const { return points_; }
    std::vector<double>& points() { return points_; }

    // f(Step, const double* points) for every step in order.
    template <class F>
    void forEach(F&& f) const {
        const double* p = points_.data();
        for (uint8_t s : steps_) {
            f(Step(s), p);
            p += 2 * pointsOf(Step(s));
        }
    }

private:
    void add(Step step, std::initializer_list<double> points) {
        steps_.push_back(step);
        points_.insert(points_.end(), points);
    }

    std::vector<uint8_t> steps_;
    std::vector<double> points_;
};

// Steps held elsewhere (a run of a PathData), after an optional move of the view's own: how a
// walk hands on parts of a long path without copying them.
struct PathView {
    const uint8_t* steps = nullptr;
    const double* points = nullptr;
    size_t count = 0;
    bool leadMove = false;
    double leadX = 0, leadY = 0;

    PathView() = default;
    PathView(const PathData& d) : steps(d.steps().data()), points(d.points().data()), count(d.size()) {}

    size_t size() const { return count + (leadMove ? 1 : 0); }
    bool empty() const { return size() == 0; }
    bool hasSegments() const {
        for (size_t i = 0; i < count; ++i)
            if (steps[i] != PathData::Move && steps[i] != PathData::Close) return true;
        return false;
    }
    template <class F>
    void forEach(F&& f) const {
        if (leadMove) {
            const double lead[2] = {leadX, leadY};
            f(PathData::Move, lead);
        }
        const double* p = points;
        for (size_t i = 0; i < count; ++i) {
            f(PathData::Step(steps[i]), p);
            p += 2 * PathData::pointsOf(PathData::Step(steps[i]));
        }
    }
    PathData copy() const {
        PathData out;
        forEach([&](PathData::Step s, const double* p) { out.add(s, p); });
        return out;
    }
};

}  // namespace nme
