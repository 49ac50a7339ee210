#pragma once
// Paint a marker's content takes from the path it marks (fill or stroke "context-fill" and
// "context-stroke"): for the length of one drawing the content's fill or stroke is the path's,
// and what it had is put back after.
#include <optional>

#include "svg/element/PathBase.hpp"

namespace kestrin::svg::render {

class ContextPaint {
public:
    ContextPaint(element::PathBase& content, const element::PathBase& context);
    ~ContextPaint();
    ContextPaint(const ContextPaint&) = delete;
    ContextPaint& operator=(const ContextPaint&) = delete;

private:
    struct Stroke {
        std::optional<int> colour;
        rt::Ref<gfx::BitmapFill> pattern;
        rt::Ref<gfx::Gradient> gradient;
        double alpha;
    };
    static Stroke strokeOf(const element::PathBase& path);
    static void setStroke(element::PathBase& path, const Stroke& stroke);

    element::PathBase& content_;
    std::optional<std::pair<FillType, double>> fill_;  // the content's own fill and its opacity
    std::optional<Stroke> stroke_;
};

}  // namespace kestrin::svg::render
