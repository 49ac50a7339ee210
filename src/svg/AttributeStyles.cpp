// The style cascade: the style attribute, the style sheet, presentation attributes, then the
// parent's styles.
#include <algorithm>
#include <set>

#include "svg/AttributeReader.hpp"
#include "svg/PatternMatch.hpp"
#include "svg/TextNumbers.hpp"

namespace kestrin::svg {

namespace {
bool contains(const std::vector<rt::String>& list, const rt::String& name) {
    return std::find(list.begin(), list.end(), name) != list.end();
}

// The font shorthand, "[style] [variant] [weight] size[/line-height] family": its parts for the
// font properties the element does not set on their own. A text without a size is no font.
void expandFont(rt::StringMap& styles) {
    const std::string text = trimmed(rt::toString(styles.get("font"))).str();
    size_t at = 0;
    std::string style, weight;
    while (at < text.size()) {
        size_t end = text.find(' ', at);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(at, end - at);
        const bool isSize = !word.empty() && ((word[0] >= '0' && word[0] <= '9') || word[0] == '.' ||
                                              word.find("small") != std::string::npos ||
                                              word.find("large") != std::string::npos || word == "medium");
        const bool isWeight = word == "bold" || word == "bolder" || word == "lighter" ||
                              (word.size() == 3 && word[0] >= '1' && word[0] <= '9' && word.substr(1) == "00");
        if (isWeight) {
            weight = word;
        } else if (isSize) {
            const std::string size = word.substr(0, word.find('/'));
            const std::string family = std::string(trimmed(rt::String(text.substr(end))).view());
            if (family.empty()) return;
            auto fill = [&](const char* key, const std::string& value) {
                if (!value.empty() && !styles.exists(key)) styles.set(key, rt::Dynamic(rt::String(value)));
            };
            fill("font-size", size);
            fill("font-family", family);
            fill("font-style", style);
            fill("font-weight", weight);
            return;
        } else if (word == "italic" || word == "oblique") {
            style = word;
        }
        at = end + 1;
        while (at < text.size() && text[at] == ' ') ++at;
    }
}
}  // namespace

AttributeReader::StyleMap AttributeReader::getStyles(const rt::Xml& node, const StyleMap& parent,
                                                     const std::vector<rt::String>& read,
                                                     const std::vector<rt::String>& local) const {
    static const rt::Ref<rt::EReg> styleSplit = rt::make<rt::EReg>(";", "g");
    static const rt::Ref<rt::EReg> styleValue = rt::make<rt::EReg>("\\s*(.*)\\s*:\\s*(.*)\\s*", "");
    auto styles = rt::make<rt::StringMap>();
    if (node.exists("style")) {
        auto pieces = styleSplit->split(node.get("style"));
        for (const rt::Dynamic& piece : pieces->items())
            if (matchesWithinLimits(*styleValue, piece.rawString()))
                // "fill : red" names fill, as "fill:red" does.
                styles->set(trimmed(styleValue->matched(1)), rt::Dynamic(trimmed(styleValue->matched(2))));
    }
    if (!mSheet.empty()) {
        // The sheet fills what the attribute leaves; its important declarations win over it.
        std::set<std::string> own;
        for (const auto& [key, value] : styles->raw()) own.insert(key.str());
        const std::vector<const StyleSheet::Declaration*> declarations = mSheet.matching(node);
        for (bool important : {false, true})
            for (const StyleSheet::Declaration* d : declarations)
                if (d->important == important && (important || !own.contains(d->name)))
                    styles->set(rt::String(d->name), rt::Dynamic(rt::String(d->value)));
    }
    if (styles->exists("font")) expandFont(*styles);
    // The marker shorthand sets the three markers the element does not set on their own.
    if (styles->exists("marker"))
        for (const char* name : {"marker-start", "marker-mid", "marker-end"})
            if (!styles->exists(name)) styles->set(name, styles->get("marker"));
    for (const auto* list : {&read, &local})
        for (const rt::String& name : *list)
            if (node.exists(name) && !styles->exists(name)) styles->set(name, rt::Dynamic(node.get(name)));
    // An opacity may be a percentage; everything that reads one takes the fraction.
    for (const char* key : {"opacity", "fill-opacity", "stroke-opacity", "stop-opacity"}) {
        if (!styles->exists(key)) continue;
        rt::String value = trimmed(rt::toString(styles->get(key)));
        if (value.view().ends_with('%')) styles->set(key, rt::Dynamic(numberText(parseNumber(value) / 100)));
    }
    // "inherit" takes the parent's value, or none at all when the parent has none.
    std::vector<rt::String> inheriting;
    for (const auto& [key, value] : styles->raw())
        if (trimmed(rt::toString(value)) == "inherit") inheriting.push_back(key);
    for (const rt::String& key : inheriting) {
        if (parent && parent->exists(key)) styles->set(key, parent->get(key));
        else styles->remove(key);
    }
    if (!parent) return styles;
    for (const auto& [key, value] : parent->raw()) {
        if (key == "opacity") {
            double own = styles->exists(key) ? parseNumber(rt::toString(styles->get(key))) : 1.0;
            styles->set(key, rt::Dynamic(numberText(parseNumber(rt::toString(value)) * own)));
        } else if (!styles->exists(key) && !contains(local, key)) {
            styles->set(key, value);
        }
    }
    return styles;
}

}  // namespace kestrin::svg
