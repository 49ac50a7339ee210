/*
 * Turns a text element into drawable state. load reads its position and text styles and builds one
 * TextFormat from the font size, letter spacing, chosen font and a solid fill colour. It measures
 * the character content in a single-line TextField to get offsetWidth and offsetHeight, then has
 * readRuns split the content into formatted runs. chooseFont maps a font-family list onto a family
 * the font registry has, and getBBox reports the measured box above the baseline.
 */
#include "svg/element/Text.hpp"

#include <cmath>

#include "kit/text/FontRegistry.hpp"
#include "kit/text/TextField.hpp"
#include "runtime/core/Error.hpp"
#include "svg/TextNumbers.hpp"
#include "svg/element/LoadSteps.hpp"

namespace kestrin::svg::element {

namespace {

std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

// The character content: text and CDATA, a CDATA section ending it, tspans' characters
// included; comments and processing instructions are passed over.
void characterContent(const rt::Xml& node, std::string& text, bool top) {
    // Only the top-level call stops at CDATA; nested calls, with top false, take CDATA in and keep
    // going.
    for (const auto& child : node.children()) {
        auto kind = child->kind();
        if (kind == rt::Xml::PCData || kind == rt::Xml::CData) {
            text += child->get_nodeValue().str();
            if (top && kind == rt::Xml::CData) break;
        } else if (kind == rt::Xml::Element) {
            characterContent(*child, text, false);
        }
    }
}

}  // namespace

Text::Text(ElementDocument& svg, DOMElement* dom) : DisplayEventElement(svg, dom) {
    if (dom) dom->type = ElementType::elmText;
}

std::vector<rt::String> Text::parseFontFamily(const rt::String& familyText) {
    std::vector<rt::String> fonts;
    std::string all = familyText.isNull() ? std::string() : familyText.str();
    size_t start = 0;
    // The <= bound lets the piece after a trailing comma be read; empty pieces, as in "a,,b", are
    // skipped. Example: "'My Font', Serif" gives "My Font" and "_serif".
    while (start <= all.size()) {
        size_t comma = all.find(',', start);
        if (comma == std::string::npos) comma = all.size();
        std::string piece = trimmed(rt::String(all.substr(start, comma - start))).str();
        start = comma + 1;
        if (piece.empty()) continue;
        // Each end quote is stripped on its own, so the two quotes need not match.
        if (piece.front() == '"' || piece.front() == '\'') piece.erase(0, 1);
        if (!piece.empty() && (piece.back() == '"' || piece.back() == '\'')) piece.pop_back();
        // Generic names match in any case; other names keep their own case.
        std::string key = lower(piece);
        if (key == "sans-serif") piece = "_sans";
        else if (key == "serif") piece = "_serif";
        else if (key == "monospace") piece = "_typewriter";
        fonts.emplace_back(piece);
    }
    return fonts;
}

rt::String Text::chooseFont(const rt::String& familyText) {
    const std::vector<rt::String> fonts = parseFontFamily(familyText);
    nme::text::FontRegistry& registry = nme::text::FontRegistry::instance();
    // With pinned fonts only available names count; failing those, the first listed name is
    // returned even though it is not available.
    if (nme::text::FontRegistry::pinned()) {
        for (const rt::String& font : fonts)
            if (registry.isAvailable(font.str())) return font;
        return fonts.empty() ? rt::String() : fonts.front();
    }
    // A registered or installed family is taken as it comes; names the system lacks go to its
    // matcher with the generic family after them, which knows their aliases and kinds.
    std::vector<std::string> unknown;
    // The matcher sees every unknown name met so far plus the generic one. If it finds nothing,
    // the first of them is returned, so "Foo, serif" with Foo missing gives "Foo", and a lone
    // "serif" gives "serif", not "_serif".
    auto matched = [&](const char* generic) {
        if (generic) unknown.emplace_back(generic);
        const std::string family = registry.matchedFamily(unknown);
        return family.empty() ? rt::String(unknown.front()) : rt::String(family);
    };
    for (const rt::String& font : fonts) {
        std::string_view name = font.view();
        if (name == "_sans") return matched("sans-serif");
        if (name == "_serif") return matched("serif");
        if (name == "_typewriter") return matched("monospace");
        if (registry.isAvailable(font.str())) return font;
        unknown.push_back(font.str());
    }
    // With only unknown names and no generic one, the matcher picks among them; the result is null
    // when the list named nothing.
    return unknown.empty() ? rt::String() : matched(nullptr);
}

void Text::load() {
    DisplayEventElement::load();
    readId();
    AttributeReader* place = placeInParent();
    ElementDocument* svg = getSVG();
    const rt::Xml* node = xml();
    // Without a place in a parent or an XML node, load stops after reading the id, leaving x, y
    // and the styles as they were.
    if (!place || !node) return;
    AttributeReader& reader = *place;
    x = reader.getFloat(*this, "x", 0);
    y = reader.getFloat(*this, "y", 0);
    static const std::vector<rt::String> read = {
        "visibility", "fill", "fill-opacity", "stroke", "stroke-opacity", "stroke-width", "stroke-miterlimit",
        "font-family", "font-size", "font-weight", "font-style", "letter-spacing", "kerning", "text-anchor", "color",
        "paint-order", "dominant-baseline", "word-spacing", "font-stretch", "writing-mode",
        // how the characters stand in vertical text
        "text-orientation", "glyph-orientation-vertical"};
    auto s = reader.getStyles(*node, parentStyles(), read,
                              {"display", "opacity", "clip-path", "mask", "filter", "alignment-baseline",
                               "text-decoration", "mix-blend-mode"});
    Config& config = svg->getConfig();
    // The config's default font colour is the fallback fill when the styles name none; an
    // unreadable colour gives 0.
    int defaultColour = reader.getColor(config.defaultFontColor, 0).value_or(0);
    fill = reader.getFillStyle("fill", s, FillType::solid(defaultColour));
    fill_alpha = reader.getFloatStyle("fill-opacity", s, 1);
    stroke_alpha = reader.getFloatStyle("stroke-opacity", s, 1);
    stroke_colour = reader.getStrokeStyle("stroke", s, std::nullopt);
    stroke_width = reader.getFloatStyle("stroke-width", s, 1);
    font_family = reader.getStyle("font-family", s, config.defaultFont);
    font_size = reader.getFloatStyle("font-size", s, config.mediumFontSize);
    font_weight = reader.getStyle("font-weight", s, "");
    letter_spacing = reader.getFloatStyle("letter-spacing", s, 0);
    kerning = reader.getFloatStyle("kerning", s, 0);
    text_anchor = reader.getStyle("text-anchor", s, "start");
    alignment_baseline = reader.getStyle("alignment-baseline", s, "auto");
    dominant_baseline = reader.getStyle("dominant-baseline", s, "auto");
    styles = s;
    // Sizes in em, ex or percent are of the parent's size.
    if (double size = fontSize(); std::isfinite(size)) font_size = size;

    std::string characters;
    // The measured text joins the tspans' characters without their styles; the drawn runs come
    // from readRuns.
    characterContent(*node, characters, true);
    rt::String content(characters);
    auto format = rt::make<nme::TextFormat>();
    format->size = rt::Dynamic(font_size);
    format->letterSpacing = rt::Dynamic(letter_spacing);
    if (const rt::String font = chooseFont(font_family); !font.isNull()) format->font = rt::Dynamic(font);
    // Any fill other than a solid colour leaves the format's colour unset.
    if (fill.kind == FillType::FillSolid) format->color = rt::Dynamic(fill.color);

    auto field = rt::make<nme::TextField>();
    // With no wrapping and left auto-size, the measure is one line as wide as the text.
    field->set_wordWrap(false);
    field->set_autoSize("left");
    field->set_defaultTextFormat(format);
    field->set_text(content);
    text = content;
    textFormat = format;
    chooseFace(*format, font_weight, reader.getStyle("font-stretch", s, ""));
    readRuns(reader, *node, s);
    // Rounded half up: a width of 12.5 gives 13.
    offsetWidth = int(std::floor(field->get_textWidth() + 0.5));
    offsetHeight = int(std::floor(field->get_textHeight() + 0.5));
}

void Text::setAttribute(const rt::String& name) {
    std::string_view n = name.view();
    ElementDocument* svg = getSVG();
    // Only x and y are re-read here, and only with a document and a DOM parent; every other name,
    // and x or y otherwise, goes to the base class.
    if (svg && hasDomParent(*this) && (n == "x" || n == "y")) {
        (n == "x" ? x : y) = svg->getAttrReader().getFloat(*this, name, 0);
        return;
    }
    DisplayEventElement::setAttribute(name);
}

// The box's y is the baseline minus the measured height, so text at y 50 measuring 14 high spans
// 36 to 50.
rt::Dynamic Text::getBBox() {
    return rt::Dynamic(rt::make<rt::Anon>(std::initializer_list<std::pair<rt::String, rt::Dynamic>>{
        {"width", rt::Dynamic(offsetWidth)},
        {"x", rt::Dynamic(x)},
        {"y", rt::Dynamic(y - offsetHeight)},
        {"height", rt::Dynamic(offsetHeight)},
    }));
}

}  // namespace kestrin::svg::element
