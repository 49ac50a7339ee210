/*
 * Gives a marker's content the marked path's paint for as long as a ContextPaint lives. The
 * constructor reads the content's fill and stroke style text. For a context-fill or context-stroke
 * keyword, it saves the content's current fill or stroke and overwrites it from the context path,
 * converting between fill and stroke forms when they cross. The destructor puts back only what was
 * saved, so the object has to span exactly the drawing of the content.
 */
#include "svg/render/ContextPaint.hpp"

#include "svg/AttributeReader.hpp"
#include "svg/TextNumbers.hpp"

namespace kestrin::svg::render {

namespace {

rt::String paintText(const element::PathBase& path, const char* key) {
    return trimmed(styleText(path.styles, rt::String(key)));
}

}  // namespace

ContextPaint::Stroke ContextPaint::strokeOf(const element::PathBase& path) {
    return {path.stroke_colour, path.stroke_pattern, path.stroke_gradient, path.stroke_alpha};
}

void ContextPaint::setStroke(element::PathBase& path, const Stroke& stroke) {
    path.stroke_colour = stroke.colour;
    path.stroke_pattern = stroke.pattern;
    path.stroke_gradient = stroke.gradient;
    path.stroke_alpha = stroke.alpha;
}

ContextPaint::ContextPaint(element::PathBase& content, const element::PathBase& context) : content_(content) {
    const rt::String fill = paintText(content, "fill"), stroke = paintText(content, "stroke");
    const Stroke contextStroke = strokeOf(context);
    // A stroke as a fill, and a fill as a stroke: the same colour, gradient or pattern.
    auto strokeAsFill = [&] {
        if (contextStroke.pattern) return FillType::bitmap(contextStroke.pattern);
        if (contextStroke.gradient) return FillType::grad(contextStroke.gradient);
        // A pattern wins over a gradient, which wins over a colour; with none of them, there is no
        // fill.
        return contextStroke.colour ? FillType::solid(*contextStroke.colour) : FillType::none();
    };
    auto fillAsStroke = [&] {
        const FillType& f = context.fill;
        Stroke s{std::nullopt, nullptr, nullptr, context.fill_alpha};
        // Only solid, gradient and bitmap fills carry over; any other kind gives a stroke with no
        // paint that keeps the fill's alpha.
        if (f.kind == FillType::FillSolid) s.colour = f.color;
        if (f.kind == FillType::FillGrad) s.gradient = f.gradient;
        if (f.kind == FillType::BitmapFill) s.pattern = f.pattern;
        return s;
    };
    if (fill == "context-fill" || fill == "context-stroke") {
        fill_.emplace(content.fill, content.fill_alpha);
        content.fill = fill == "context-fill" ? context.fill : strokeAsFill();
        // The opacity follows the source of the paint: fill_alpha for context-fill and
        // stroke_alpha for context-stroke.
        content.fill_alpha = fill == "context-fill" ? context.fill_alpha : context.stroke_alpha;
    }
    if (stroke == "context-fill" || stroke == "context-stroke") {
        stroke_ = strokeOf(content);
        setStroke(content, stroke == "context-stroke" ? contextStroke : fillAsStroke());
    }
}

ContextPaint::~ContextPaint() {
    if (fill_) content_.fill = fill_->first, content_.fill_alpha = fill_->second;
    if (stroke_) setStroke(content_, *stroke_);
}

}  // namespace kestrin::svg::render
