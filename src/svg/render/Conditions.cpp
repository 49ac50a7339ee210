/*
 * Decides which elements take part in drawing. conditionsHold passes every non-element, rejects
 * any element carrying requiredExtensions, and rejects any whose systemLanguage list has no
 * English tag. isSwitch recognises switch elements with or without the svg prefix.
 */
#include "svg/render/Conditions.hpp"

#include <string>

#include "svg/TextNumbers.hpp"

namespace kestrin::svg::render {

namespace {

constexpr std::string_view kReaderLanguage = "en";

bool speaks(std::string_view languages) {
    size_t at = 0;
    // The <= lets a trailing comma yield one last empty tag; the loop ends once at passes the end.
    while (at <= languages.size()) {
        size_t comma = languages.find(',', at);
        if (comma == std::string_view::npos) comma = languages.size();
        // Tags are trimmed and lower-cased, so " EN-gb " still matches.
        std::string tag = trimmed(rt::String(languages.substr(at, comma - at))).toLowerCase().str();
        // "en" and "en-GB" are both English.
        if (tag == kReaderLanguage || (tag.starts_with(kReaderLanguage) && tag[kReaderLanguage.size()] == '-'))
            return true;
        at = comma + 1;
    }
    return false;
}

}  // namespace

bool conditionsHold(const rt::Xml& node) {
    if (node.kind() != rt::Xml::Element) return true;
    if (node.exists("requiredExtensions")) return false;
    return !node.exists("systemLanguage") || speaks(node.get("systemLanguage").view());
}

bool isSwitch(const rt::Xml& node) {
    if (node.kind() != rt::Xml::Element) return false;
    std::string_view name = node.get_nodeName().view();
    return name == "switch" || name == "svg:switch";
}

}  // namespace kestrin::svg::render
