/*
 * Turns one SVG document's attribute and style texts into numbers, colours and fills. getFloat
 * resolves a param(...) form or hands the text to getLength, which picks the unit and, for
 * percentages, the viewport from viewportSize. Paint texts pass through paintOf, which resolves
 * currentColor and splits url(#id) from its fallback; getFillStyle and getStrokeStyle then look
 * the id up among the gradients and patterns stored by setGrad and setPattern. Gradient references
 * noted by noteGradHref are walked by gradChain to tell a cycle or an unread target from a chain
 * that resolves, and unresolved paints raise mMissingPaints.
 */
#include "svg/AttributeReader.hpp"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "runtime/core/Error.hpp"
#include "svg/TextNumbers.hpp"

namespace kestrin::svg {

namespace {

bool startsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }
bool endsWith(std::string_view s, std::string_view p) {
    return s.size() >= p.size() && s.substr(s.size() - p.size()) == p;
}

// The length a percentage of the attribute `name` refers to.
double referenceLength(std::string_view name, double w, double h) {
    // A name holding 'x', as "cx" or "x1", is tested before one holding 'y', so it measures
    // against the width.
    if (startsWith(name, "width") || name.find('x') != std::string_view::npos) return w;
    if (startsWith(name, "height") || name.find('y') != std::string_view::npos) return h;
    // Other names, "r" among them, use the diagonal over √2: a 300 by 400 viewport gives 500 /
    // 1.414 ≈ 353.6.
    return std::sqrt(w * w + h * h) / 1.4142135623730951;
}

}  // namespace

rt::String styleText(const AttributeReader::StyleMap& styles, const rt::String& key) {
    if (!styles || !styles->exists(key)) return "";
    return rt::toString(styles->get(key));
}

AttributeReader::AttributeReader(const ReaderDocument& svg, rt::Ref<rt::StringMap> params)
    : mSvg(svg), mParams(std::move(params)) {}

double AttributeReader::getFloat(const LengthSource& element, const rt::String& name, double def) const {
    const rt::Xml* xml = element.xml();
    // No XML node or no such attribute gives def without parsing anything.
    if (!xml || !xml->exists(name)) return def;
    const rt::String t = trimmed(xml->get(name));
    const std::string_view v = t.view();
    // Worked case "param(size)12": a non-null value under "size" in mParams is parsed instead,
    // else the "12" after ')' is; a missing '(' or ')' throws.
    if (startsWith(v, "param")) {
        rt::String r = t.substr(5);
        if (!startsWith(r.view(), "(")) rt::throwError(rt::String("param - unknown syntax : ") + t);
        r = r.substr(1);
        int64_t close = r.indexOf(")");
        if (close < 0) rt::throwError(rt::String("param - unknown syntax : missing ) : ") + t);
        rt::String key = trimmed(r.substr(0, close));
        if (mParams && !mParams->get(key).isNull()) return parseNumber(rt::toString(mParams->get(key)));
        return parseNumber(trimmed(r.substr(close + 1)));
    }
    return getLength(element, t, name.view());
}

double AttributeReader::getLength(const LengthSource& element, const rt::String& t, std::string_view name) const {
    const std::string_view v = t.view();
    // "50%" of a width on a 200-wide viewport gives 100.
    if (endsWith(v, "%")) {
        double percent = parseNumber(t.substr(0, int64_t(v.size()) - 1));
        LengthSource::Size box = viewportSize(element);
        return percent * referenceLength(name, box.width, box.height) / 100;
    }
    if (endsWith(v, "em") || endsWith(v, "ex")) {
        double size = element.fontSize();
        // With no font size set, the config's medium size is used: "2em" at 16 gives 32, "2ex"
        // gives 16.
        if (!std::isfinite(size)) size = mSvg.getConfig().mediumFontSize;
        return parseNumber(t.substr(0, int64_t(v.size()) - 2)) * (endsWith(v, "em") ? size : size / 2);
    }
    // Physical units at the screen's DPI: inches, and what an inch holds of the others.
    static constexpr std::pair<std::string_view, double> kPerInch[] = {
        {"mm", 25.4}, {"cm", 2.54}, {"in", 1}, {"pt", 72}, {"pc", 6}};
    for (const auto& [unit, perInch] : kPerInch)
        if (endsWith(v, unit))
            return parseNumber(t.substr(0, int64_t(v.size()) - 2)) / perInch * mSvg.getConfig().screenDPI;
    return parseNumber(t);
}

LengthSource::Size AttributeReader::viewportSize(const LengthSource& element) const {
    // The element's enclosing viewBox comes first; otherwise the whole document's size is used.
    if (auto box = element.ownerViewBox()) return *box;
    return {mSvg.documentWidth(), mSvg.documentHeight()};
}

double AttributeReader::getFloatStyle(const rt::String& key, const StyleMap& styles, double def) const {
    rt::String s = styleText(styles, key);
    return s.empty() ? def : parseNumber(s);
}

std::optional<int> AttributeReader::getColorStyle(const rt::String& key, const StyleMap& styles,
                                                  std::optional<int> def) const {
    return getColor(styleText(styles, key), def);
}

std::optional<int> AttributeReader::getStrokeStyle(const rt::String& key, const StyleMap& styles,
                                                   std::optional<int> def) const {
    Paint paint = paintOf(styles, key);
    // None and transparent mean no stroke, whatever def says.
    if (paint.text == "none" || paint.text == "transparent") return std::nullopt;
    // A stroke is a colour: a paint server's fallback colour stands for it.
    if (!paint.url.isNull())
        return paint.fallback.empty() || paint.fallback == "none" ? std::nullopt : getColor(paint.fallback, def);
    return getColor(paint.text, def);
}

rt::String AttributeReader::getStyle(const rt::String& key, const StyleMap& styles, const rt::String& def) const {
    if (!styles || !styles->exists(key)) return def;
    return rt::toString(styles->get(key));
}

rt::Dynamic AttributeReader::getStyleAndConvert(const rt::String& key, const StyleMap& styles, const rt::Dynamic& def,
                                                const rt::StringMap& conversion) const {
    rt::String s = styleText(styles, key);
    if (!s.empty() && conversion.exists(s)) return conversion.get(s);
    return def;
}

FillType AttributeReader::getFillStyle(const rt::String& key, const StyleMap& styles, const FillType& def) const {
    Paint paint = paintOf(styles, key);
    if (paint.text.empty()) return def;
    if (paint.text == "none" || paint.text == "transparent") return FillType::none();
    if (!paint.url.isNull()) {
        // The chain is traced only while references are noted; with none noted, it counts as
        // resolving.
        const Chain chain = mGradHrefs.empty() ? Chain::Resolves : gradChain(paint.url.str());
        const bool broken = chain == Chain::Cycle || mBrokenGrads.contains(paint.url.str());
        if (auto g = getGrad(paint.url); g && !broken) {
            // A gradient whose chain ends at an unread one is still used, but counted so the
            // element is read again once all references are followed.
            if (chain == Chain::Unread) ++mMissingPaints;
            return FillType::grad(g);
        }
        if (auto p = getPattern(paint.url); p && !broken) return FillType::bitmap(p);
        // A broken reference is not counted as missing, since reading again cannot mend it.
        if (!broken) ++mMissingPaints;
        // A paint server that is not there gives way to the colour written after it, and
        // without one paints nothing.
        if (auto c = getColor(paint.fallback, std::nullopt)) return FillType::solid(*c);
        return FillType::none();
    }
    if (auto c = getColor(paint.text, std::nullopt)) return FillType::solid(*c);
    return def;
}

AttributeReader::Chain AttributeReader::gradChain(const std::string& id) const {
    std::vector<const std::string*> seen;
    for (const std::string* at = &id;;) {
        const auto next = mGradHrefs.find(*at);
        // The walk stops at the first id with no noted reference: that id resolves if a gradient
        // is stored under it, else it is unread.
        if (next == mGradHrefs.end()) return mGrads->exists(rt::String(*at)) ? Chain::Resolves : Chain::Unread;
        // Cycles are found by the address of each visited entry's target: for a→b and b→a,
        // reaching a's entry a second time ends the walk with Cycle.
        if (std::find(seen.begin(), seen.end(), &next->second) != seen.end()) return Chain::Cycle;
        seen.push_back(&next->second);
        at = &next->second;
    }
}

AttributeReader::Paint AttributeReader::paintOf(const StyleMap& styles, const rt::String& key) {
    Paint paint;
    paint.text = trimmed(styleText(styles, key));
    // currentColor is the element's "color", itself inherited; black when no one sets it.
    if (paint.text.toLowerCase() == "currentcolor") {
        paint.text = trimmed(styleText(styles, "color"));
        // An empty color, or one that is itself currentColor, gives black.
        if (paint.text.empty() || paint.text.toLowerCase() == "currentcolor") paint.text = "#000000";
    }
    std::string_view v = paint.text.view();
    if (v.starts_with("url(")) {
        size_t close = v.find(')');
        // An unclosed url( leaves url and fallback unset and keeps the text as written.
        if (close == std::string_view::npos) return paint;
        std::string_view inside = v.substr(4, close - 4);
        paint.url = inside.starts_with('#') ? rt::String(inside.substr(1)) : rt::String("");
        // "url(#g) red" gives the id "g" and the fallback "red".
        paint.fallback = trimmed(rt::String(v.substr(close + 1)));
    }
    return paint;
}

rt::Ref<gfx::Gradient> AttributeReader::getGrad(const rt::String& id) const {
    return rt::Ref<gfx::Gradient>(mGrads->get(id).as<gfx::Gradient>());
}

void AttributeReader::setGrad(const rt::String& id, rt::Ref<gfx::Gradient> grad) {
    mGrads->set(id, rt::Dynamic(grad));
    mBrokenGrads.erase(id.str());
}

rt::Ref<gfx::BitmapFill> AttributeReader::getPattern(const rt::String& id) const {
    return rt::Ref<gfx::BitmapFill>(mPatterns->get(id).as<gfx::BitmapFill>());
}

void AttributeReader::setPattern(const rt::String& id, rt::Ref<gfx::BitmapFill> pattern) {
    mPatterns->set(id, rt::Dynamic(pattern));
}

}  // namespace kestrin::svg
