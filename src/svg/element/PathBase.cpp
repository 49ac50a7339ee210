#include "svg/element/PathBase.hpp"

#include <cmath>

#include "runtime/core/Error.hpp"
#include "runtime/core/Trace.hpp"
#include "svg/TextNumbers.hpp"

namespace kestrin::svg::element {

namespace {

const std::vector<rt::String> kInherited = {"visibility", "fill", "fill-opacity", "stroke", "stroke-opacity",
                                            "stroke-width", "stroke-miterlimit", "stroke-linecap", "stroke-linejoin",
                                            "fill-rule", "color", "font-size"};
const std::vector<rt::String> kLocal = {"display", "opacity"};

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
    AttributeReader* place = placeInParent();
    if (!place) return;
    AttributeReader& reader = *place;
    auto s = xml() ? reader.getStyles(*xml(), parentStyles(), kInherited, kLocal) : rt::make<rt::StringMap>();
    fill = reader.getFillStyle("fill", s, FillType::solid(0));
    alpha = reader.getFloatStyle("opacity", s, 1);
    // A colour with its own alpha ("rgba(...)", "#rrggbbaa") is that much more transparent.
    fill_alpha = reader.getFloatStyle("fill-opacity", s, 1) * AttributeReader::colorAlpha(styleText(s, "fill"));
    stroke_alpha = reader.getFloatStyle("stroke-opacity", s, 1) * AttributeReader::colorAlpha(styleText(s, "stroke"));
    stroke_colour = reader.getStrokeStyle("stroke", s, std::nullopt);
    FillType strokePaint = reader.getFillStyle("stroke", s, FillType::none());
    stroke_pattern = strokePaint.kind == FillType::BitmapFill ? strokePaint.pattern : nullptr;
    stroke_width = reader.getFloatStyle("stroke-width", s, 1);
    stroke_caps = convertStyle(reader, "stroke-linecap", s,
                               {{"round", gfx::caps::ROUND}, {"square", gfx::caps::SQUARE}, {"butt", gfx::caps::NONE}});
    joint_style = convertStyle(reader, "stroke-linejoin", s,
                               {{"bevel", gfx::joint::BEVEL}, {"round", gfx::joint::ROUND}, {"miter", gfx::joint::MITER}});
    miter_limit = reader.getFloatStyle("stroke-miterlimit", s, 4);
    fill_rule = trimmed(reader.getStyle("fill-rule", s, "nonzero"));
    styles = s;
    // A stroke width in em or ex is of the element's font size.
    const rt::String widthText = trimmed(styleText(s, "stroke-width"));
    std::string_view width = widthText.view();
    if (width.ends_with("em") || width.ends_with("ex")) {
        double size = fontSize();
        if (!std::isfinite(size)) size = Config::getInstance().mediumFontSize;
        stroke_width *= width.ends_with("em") ? size : size / 2;
    }
    segments.clear();
}

void PathBase::readGeometry(std::span<const Length> lengths) {
    if (ElementDocument* svg = getSVG()) readLengths(*this, svg->getAttrReader(), lengths);
}

void PathBase::appendPath(const rt::String& text) {
    ElementDocument* svg = getSVG();
    if (!svg || text.isNull()) return;
    // A fault in the data ends the outline there; what comes before it is drawn.
    rt::String error;
    auto parsed = svg->pathParser().parseUpToError(text, svg->convertCubics(), error);
    if (!error.isNull()) RT_TRACE(rt::Dynamic(rt::String("SVG path drawn up to an error: ") + error));
    segments.insert(segments.end(), parsed.begin(), parsed.end());
}

}  // namespace kestrin::svg::element
