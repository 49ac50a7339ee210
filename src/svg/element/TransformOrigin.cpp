/*
 * Finds the point an element's transform acts about, taking the transform-origin declaration in
 * the style attribute first and the plain attribute second. The value is split into
 * whitespace-separated words and padded to an x, y pair, with keyword pairs put in x, y order. The
 * keywords become lengths or percentages that the AttributeReader resolves for the element. With
 * no value, or with a length that comes back non-finite, no origin is returned.
 */
#include "svg/element/TransformOrigin.hpp"

#include <cmath>
#include <string_view>
#include <vector>

#include "svg/TextNumbers.hpp"

namespace kestrin::svg::element {

namespace {

// The declaration's value in a style attribute's text, empty without one.
std::string_view styleValue(std::string_view style, std::string_view property) {
    // Each occurrence counts only at the start or after ';' or whitespace, so a longer name ending
    // in the property, such as one with a prefix, is skipped.
    for (size_t at = style.find(property); at != std::string_view::npos; at = style.find(property, at + 1)) {
        const bool starts =
            at == 0 || style[at - 1] == ';' || style[at - 1] == ' ' || style[at - 1] == '\t' || style[at - 1] == '\n';
        size_t colon = style.find_first_not_of(" \t\r\n", at + property.size());
        if (!starts || colon == std::string_view::npos || style[colon] != ':') continue;
        const size_t end = style.find(';', colon);
        // The value runs to the next ';' or the end of the text and keeps its leading spaces; the
        // word split below drops them.
        return style.substr(colon + 1, end == std::string_view::npos ? std::string_view::npos : end - colon - 1);
    }
    return {};
}

}  // namespace

std::optional<nme::geom::Vec2> transformOrigin(const AttributeReader& reader, const LengthSource& element,
                                               const rt::Xml& node) {
    std::string text;
    if (node.exists("style")) text = std::string(styleValue(node.get("style").view(), "transform-origin"));
    // An empty style value falls back to the attribute, so the style declaration wins only when it
    // has text.
    if (text.empty() && node.exists("transform-origin")) text = node.get("transform-origin").str();
    std::vector<std::string> words;
    // Only the first two words are used; any further words are ignored.
    for (size_t at = 0; (at = text.find_first_not_of(" \t\r\n", at)) != std::string::npos;) {
        const size_t end = text.find_first_of(" \t\r\n", at);
        words.push_back(text.substr(at, end - at));
        at = end;
    }
    if (words.empty()) return std::nullopt;
    // A lone vertical keyword sets y; the other side is the centre.
    if (words.size() == 1) {
        // "top" becomes ["center","top"], while "left" or "20%" becomes [word,"center"].
        if (words[0] == "top" || words[0] == "bottom") words.insert(words.begin(), "center");
        else words.push_back("center");
    }
    // A vertical keyword first or a horizontal one second means the pair was written y-first: "top
    // left" becomes ["left","top"], and "center right" becomes ["right","center"].
    if (words[0] == "top" || words[0] == "bottom" || words[1] == "left" || words[1] == "right")
        std::swap(words[0], words[1]);
    auto side = [&](const std::string& word, bool horizontal) {
        if (word == "center") return std::string("50%");
        if (word == (horizontal ? "left" : "top")) return std::string("0");
        if (word == (horizontal ? "right" : "bottom")) return std::string("100%");
        return word;
    };
    const double x = reader.getLength(element, rt::String(side(words[0], true)), "x");
    const double y = reader.getLength(element, rt::String(side(words[1], false)), "y");
    if (!std::isfinite(x) || !std::isfinite(y)) return std::nullopt;
    return nme::geom::Vec2{x, y};
}

}  // namespace kestrin::svg::element
