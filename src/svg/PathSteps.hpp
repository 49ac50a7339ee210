#pragma once
// A path's outline as steps: one kind byte per step and the step's numbers, in absolute element
// coordinates. The parser hands steps one at a time to a StepSink; PathSteps keeps them in one
// flat array (the outline of a shape built in code), StepDrawing draws them as they come (path
// data, which is read again at each draw rather than kept twice), SegmentList makes the segment
// objects scripts read and change.
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "svg/PathSegment.hpp"

namespace kestrin::svg {

// Where a parse puts its steps, one at a time.
class StepSink {
public:
    virtual void step(uint8_t kind, const double* numbers) = 0;

protected:
    ~StepSink() = default;
};

class PathSteps final : public StepSink {
public:
    // An arc's two flags are bits of its kind: ArcStep + large (1) + sweep (2).
    enum Kind : uint8_t { MoveStep, LineStep, CloseStep, QuadraticStep, CubicStep, ArcStep };
    static constexpr uint8_t kArcLarge = 1, kArcSweep = 2;
    static bool arcLarge(uint8_t kind) { return ((kind - ArcStep) & kArcLarge) != 0; }
    static bool arcSweep(uint8_t kind) { return ((kind - ArcStep) & kArcSweep) != 0; }

    // The numbers of a step of each kind; the last two are always its end point.
    //   move, line, close: x y       quadratic: cx cy x y       cubic: cx1 cy1 cx2 cy2 x y
    //   arc: x1 y1 rx ry phi x y (x1 y1 is where the arc starts)
    static constexpr size_t kMostNumbers = 7;
    static size_t numbersOf(uint8_t kind) {
        switch (kind) {
            case QuadraticStep:
                return 4;
            case CubicStep:
                return 6;
            case MoveStep:
            case LineStep:
            case CloseStep:
                return 2;
            default:
                return 7;
        }
    }

    void append(uint8_t kind, const double* numbers) {
        kinds_.push_back(kind);
        numbers_.insert(numbers_.end(), numbers, numbers + numbersOf(kind));
    }
    void append(uint8_t kind, std::initializer_list<double> numbers) { append(kind, numbers.begin()); }
    void step(uint8_t kind, const double* numbers) override { append(kind, numbers); }

    size_t size() const { return kinds_.size(); }
    bool empty() const { return kinds_.empty(); }
    void clear();

    // Draws the first `count` steps (all by default) as their segment objects would.
    void draw(gfx::Gfx& gfx, gfx::RenderContext& context, size_t count = SIZE_MAX) const;
    void send(StepSink& sink) const;
    std::vector<rt::Ref<PathSegment>> segments() const;
    static void drawStep(gfx::Gfx& gfx, gfx::RenderContext& context, uint8_t kind, const double* numbers);
    // The drawing calls a step makes, and their numbers (an arc's polyline, which depends on the
    // drawing's scale, counted as its end alone).
    static size_t callsOf(uint8_t kind) { return kind == CubicStep ? 4 : kind == CloseStep ? 2 : 1; }
    static size_t drawnNumbersOf(uint8_t kind) { return kind == CubicStep ? 16 : kind == QuadraticStep ? 4 : 2; }
    static rt::Ref<PathSegment> segmentOf(uint8_t kind, const double* numbers);

private:
    std::vector<uint8_t> kinds_;
    std::vector<double> numbers_;
};

class StepDrawing final : public StepSink {
public:
    StepDrawing(gfx::Gfx& gfx, gfx::RenderContext& context) : gfx_(gfx), context_(context) {}
    void step(uint8_t kind, const double* numbers) override { PathSteps::drawStep(gfx_, context_, kind, numbers); }

private:
    gfx::Gfx& gfx_;
    gfx::RenderContext& context_;
};

class SegmentList final : public StepSink {
public:
    void step(uint8_t kind, const double* numbers) override { segments.push_back(PathSteps::segmentOf(kind, numbers)); }
    std::vector<rt::Ref<PathSegment>> segments;
};

}  // namespace kestrin::svg
