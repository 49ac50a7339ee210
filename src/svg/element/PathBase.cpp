/*
 * Loads a basic shape's paint and stroke settings and holds its outline in one of three forms,
 * chosen by textSteps_ and segmentsMade_. load reads the styles through the parent's reader and
 * clears every outline form. A shape's load then either calls setPathData, which counts and stores
 * the text, or appends to steps(). drawOutline and sendSteps parse the stored text again on each
 * call while textSteps_ is nonzero, and use the built steps otherwise. Once segments() or
 * setSegments runs, the segment list is the outline until the next load.
 */
#include "svg/element/PathBase.hpp"

#include <algorithm>
#include <cmath>

#include "runtime/core/Error.hpp"
#include "runtime/core/Trace.hpp"
#include "svg/PathParser.hpp"
#include "svg/TextNumbers.hpp"

namespace kestrin::svg::element {

namespace {

// Passed to getStyles as the inherited names; unlike containerInherited it holds none of the text
// styles but font-size.
const std::vector<rt::String> kInherited = {"visibility",
                                            "fill",
                                            "fill-opacity",
                                            "stroke",
                                            "stroke-opacity",
                                            "stroke-width",
                                            "stroke-miterlimit",
                                            "stroke-linecap",
                                            "stroke-linejoin",
                                            "fill-rule",
                                            "color",
                                            "font-size",
                                            "stroke-dasharray",
                                            "stroke-dashoffset",
                                            "clip-rule",
                                            "marker-start",
                                            "marker-mid",
                                            "marker-end",
                                            "paint-order"};
const std::vector<rt::String> kLocal = {"display", "opacity",       "clip-path",     "mask",
                                        "filter",  "vector-effect", "mix-blend-mode"};

// The keyword table is built on each call. E.g. "round" for stroke-linecap gives gfx::caps::ROUND,
// and a null result, as for an absent style with the null default passed here, gives
// gfx::kNoValue.
int convertStyle(const AttributeReader& reader, const char* key, const AttributeReader::StyleMap& styles,
                 std::initializer_list<std::pair<const char*, int>> names) {
    rt::StringMap conversion;
    for (const auto& [name, index] : names) conversion.set(name, rt::Dynamic(index));
    rt::Dynamic v = reader.getStyleAndConvert(key, styles, rt::Dynamic(), conversion);
    return v.isNull() ? gfx::kNoValue : v.asInt();
}

}  // namespace

void PathBase::load() {
    DisplayEventElement::load();
    readId();
    // Without a parent reader nothing below runs, and the fields keep what an earlier load gave
    // them.
    AttributeReader* place = placeInParent();
    if (!place) return;
    AttributeReader& reader = *place;
    // Without XML an empty map stands for the styles, so each read below takes its default.
    auto s = xml() ? reader.getStyles(*xml(), parentStyles(), kInherited, kLocal) : rt::make<rt::StringMap>();
    fill = reader.getFillStyle("fill", s, FillType::solid(0));
    alpha = reader.getFloatStyle("opacity", s, 1);
    // A colour with its own alpha ("rgba(...)", "#rrggbbaa") is that much more transparent.
    fill_alpha = reader.getFloatStyle("fill-opacity", s, 1) * AttributeReader::colorAlpha(styleText(s, "fill"));
    stroke_alpha = reader.getFloatStyle("stroke-opacity", s, 1) * AttributeReader::colorAlpha(styleText(s, "stroke"));
    stroke_colour = reader.getStrokeStyle("stroke", s, std::nullopt);
    // The stroke is read a second time as a paint: a pattern or gradient fills its field, and a
    // plain colour leaves both null.
    FillType strokePaint = reader.getFillStyle("stroke", s, FillType::none());
    stroke_pattern = strokePaint.kind == FillType::BitmapFill ? strokePaint.pattern : nullptr;
    stroke_gradient = strokePaint.kind == FillType::FillGrad ? strokePaint.gradient : nullptr;
    stroke_width = 1;
    stroke_caps = convertStyle(reader, "stroke-linecap", s,
                               {{"round", gfx::caps::ROUND}, {"square", gfx::caps::SQUARE}, {"butt", gfx::caps::NONE}});
    joint_style =
        convertStyle(reader, "stroke-linejoin", s,
                     {{"bevel", gfx::joint::BEVEL}, {"round", gfx::joint::ROUND}, {"miter", gfx::joint::MITER}});
    miter_limit = reader.getFloatStyle("stroke-miterlimit", s, 4);
    fill_rule = trimmed(reader.getStyle("fill-rule", s, "nonzero"));
    styles = s;
    // A length as any other: em and ex of the element's font size, a percentage of the
    // viewport's normalised diagonal, physical units at the screen's DPI.
    const rt::String widthText = trimmed(styleText(s, "stroke-width"));
    // An absent or blank stroke-width keeps the 1 set above instead of a width from an earlier
    // load.
    if (!widthText.empty()) stroke_width = reader.getLength(*this, widthText, "");
    non_scaling_stroke = trimmed(styleText(s, "vector-effect")) == "non-scaling-stroke";
    readDashes(reader, s);
    // Every outline form is cleared here, so a shape must build its outline after calling
    // PathBase::load, as each shape's load does.
    pathData_ = rt::String();
    textSteps_ = 0;
    steps_.clear();
    segments_.clear();
    segmentsMade_ = false;
}

// While the text is the outline, it is parsed again now, no further than textSteps_, so steps past
// a fault are never drawn. Only a full draw reserves the counted calls and numbers first; drawing
// 3 of 10 steps reserves nothing.
void PathBase::drawOutline(gfx::Gfx& gfx, gfx::RenderContext& context, size_t count) {
    if (!segmentsMade_ && textSteps_ > 0) {
        if (count >= textSteps_) gfx.reservePath(drawnCalls_, drawnNumbers_);
        StepDrawing drawing(gfx, context);
        return PathParser::parseInto(pathData_, convertCubics_, drawing, std::min(count, textSteps_));
    }
    // The built steps, which are empty when the shape appended none.
    if (!segmentsMade_) return steps_.draw(gfx, context, count);
    // A script may have put anything in the list; a hole draws nothing.
    for (size_t i = 0; i < segments_.size() && i < count; ++i)
        if (rt::Ref<PathSegment> segment = segments_[i]) segment->toGfx(gfx, context);
}

// textSteps_ is 0 both without path data and when the data's first step fails; then the built
// steps are sent.
bool PathBase::sendSteps(StepSink& sink) const {
    if (segmentsMade_) return false;
    if (textSteps_ > 0) PathParser::parseInto(pathData_, convertCubics_, sink, textSteps_);
    else steps_.send(sink);
    return true;
}

// The first call builds segment objects from whichever form holds the outline and switches to
// them. From then on, a script's changes to the returned vector change what is drawn.
std::vector<rt::Ref<PathSegment>>& PathBase::segments() {
    if (!segmentsMade_) {
        if (textSteps_ > 0) {
            SegmentList list;
            PathParser::parseInto(pathData_, convertCubics_, list, textSteps_);
            segments_ = std::move(list.segments);
        } else {
            segments_ = steps_.segments();
        }
        segmentsMade_ = true;
    }
    return segments_;
}

// The text and steps stay stored but go unused until the next load clears segmentsMade_.
void PathBase::setSegments(std::vector<rt::Ref<PathSegment>> list) {
    segments_ = std::move(list);
    segmentsMade_ = true;
}

// Both are reset first, so an absent or "none" list, or one with a bad item, leaves a solid stroke
// and offset 0; the offset is read only after a full list.
void PathBase::readDashes(const AttributeReader& reader, const AttributeReader::StyleMap& s) {
    stroke_dasharray.clear();
    stroke_dashoffset = 0;
    const rt::String list = trimmed(styleText(s, "stroke-dasharray"));
    if (list.empty() || list == "none") return;
    // Lengths apart by commas or spaces; percentages are of the viewport's diagonal.
    std::string_view rest = list.view();
    // E.g. "5, 3 2" gives 5, 3, 2: each pass skips separators, then takes text up to the next one.
    while (!rest.empty()) {
        size_t start = rest.find_first_not_of(", \t\r\n");
        if (start == std::string_view::npos) break;
        rest.remove_prefix(start);
        size_t end = rest.find_first_of(", \t\r\n");
        std::string_view item = rest.substr(0, end);
        double v = reader.getLength(*this, rt::String(item), "");
        // A dash that is no length makes the whole list void: the stroke is solid.
        if (!std::isfinite(v)) return stroke_dasharray.clear();
        stroke_dasharray.push_back(v);
        rest.remove_prefix(item.size());
    }
    const rt::String offset = trimmed(styleText(s, "stroke-dashoffset"));
    if (!offset.empty()) stroke_dashoffset = reader.getLength(*this, offset, "");
}

// Without a document the lengths keep their earlier values.
void PathBase::readGeometry(std::span<const Length> lengths) {
    if (ElementDocument* svg = getSVG()) readLengths(*this, svg->getAttrReader(), lengths);
}

// Without a document, or with null text, the outline stays as load left it, empty for path data.
void PathBase::setPathData(const rt::String& text) {
    ElementDocument* svg = getSVG();
    if (!svg || text.isNull()) return;
    // A fault in the data ends the outline there; what comes before it is drawn.
    rt::String error;
    // The count stops at the first fault, and drawOutline and the other readers parse only that
    // many steps.
    const PathParser::Count count = PathParser::countSteps(text, svg->convertCubics(), error);
    if (!error.isNull()) RT_TRACE(rt::Dynamic(rt::String("SVG path drawn up to an error: ") + error));
    pathData_ = text;
    // Stored with the text, so each later parse uses the setting the count was made with.
    convertCubics_ = svg->convertCubics();
    textSteps_ = count.steps;
    drawnCalls_ = count.calls;
    drawnNumbers_ = count.numbers;
}

}  // namespace kestrin::svg::element
