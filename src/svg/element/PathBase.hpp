#pragma once
// format.svg.element.PathBase: the common base of the basic shapes: the outline and the fill and
// stroke settings it is drawn with. An outline from path data is that text, checked once at load
// and read again at each draw, so the data is held once however long it is; a shape built in
// code keeps its few steps. The segment objects are made when a script first asks for them, and
// from then on they are the outline (a script may change them) until the next load.
#include <optional>
#include <vector>

#include "svg/FillType.hpp"
#include "svg/PathSegment.hpp"
#include "svg/PathSteps.hpp"
#include "svg/element/DisplayEventElement.hpp"
#include "svg/element/LoadSteps.hpp"
#include "svg/gfx/DrawEnums.hpp"

namespace kestrin::svg::element {

class PathBase : public DisplayEventElement {
    RT_CLASS(PathBase)
public:
    PathBase(ElementDocument& svg, DOMElement* dom) : DisplayEventElement(svg, dom) {}

    double font_size = 0;
    FillType fill = FillType::solid(0);
    double alpha = 1;
    double fill_alpha = 1;
    double stroke_alpha = 1;
    std::optional<int> stroke_colour;
    rt::Ref<gfx::BitmapFill> stroke_pattern;  // a stroke of url(#pattern); wins over the colour
    rt::Ref<gfx::Gradient> stroke_gradient;  // a stroke of url(#gradient); the colour stands in
                                             // where the gradient cannot be placed
    double stroke_width = 1;
    int stroke_caps = gfx::kNoValue;  // a gfx::caps index; kNoValue when the style names none
    int joint_style = gfx::kNoValue;  // a gfx::joint index
    double miter_limit = 4;
    rt::String fill_rule = "nonzero";  // "evenodd" or "nonzero"
    std::vector<double> stroke_dasharray;  // element units; empty: solid
    double stroke_dashoffset = 0;
    bool non_scaling_stroke = false;  // vector-effect: the stroke's width is of the drawing's units, not the element's

    void load() override;
    bool hasStrokePaint() const { return stroke_colour || stroke_pattern || stroke_gradient; }

    bool hasOutline() const { return segmentsMade_ ? !segments_.empty() : textSteps_ > 0 || !steps_.empty(); }
    // Draws the outline, or its first `count` steps.
    void drawOutline(gfx::Gfx& gfx, gfx::RenderContext& context, size_t count = SIZE_MAX);
    // Sends the outline's steps to the sink; false (nothing sent) when a script has made the
    // outline segment objects, which keep no steps.
    bool sendSteps(StepSink& sink) const;
    std::vector<rt::Ref<PathSegment>>& segments();
    void setSegments(std::vector<rt::Ref<PathSegment>> list);

protected:
    // Reads the geometry lengths (0 when absent) through the document's reader.
    void readGeometry(std::span<const Length> lengths);
    // stroke-dasharray and stroke-dashoffset of the styles, in element units.
    void readDashes(const AttributeReader& reader, const AttributeReader::StyleMap& s);
    // Path data as the outline: drawn up to its first fault, which is traced here.
    void setPathData(const rt::String& text);
    // The outline a shape builds in its load.
    PathSteps& steps() { return steps_; }

private:
    rt::String pathData_;
    bool convertCubics_ = false;
    size_t textSteps_ = 0;  // the steps of pathData_ before any fault in it
    size_t drawnCalls_ = 0, drawnNumbers_ = 0;  // what those steps draw
    PathSteps steps_;
    std::vector<rt::Ref<PathSegment>> segments_;
    bool segmentsMade_ = false;
};

}  // namespace kestrin::svg::element
