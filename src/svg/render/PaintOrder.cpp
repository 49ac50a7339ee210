/*
 * Reads the paint-order style into two flags: the listed keywords are taken in order, the ones
 * left out follow as fill, stroke, markers, and the flags compare their positions.
 */
#include "svg/render/PaintOrder.hpp"

#include <algorithm>
#include <array>
#include <sstream>
#include <string>

#include "svg/TextNumbers.hpp"

namespace kestrin::svg::render {

PaintOrder paintOrderOf(const AttributeReader::StyleMap& styles) {
    const rt::String value = trimmed(styleText(styles, "paint-order"));
    if (value.empty() || value == "normal") return {};
    std::array<std::string, 3> order;
    size_t count = 0;
    std::istringstream words(value.str());
    for (std::string word; words >> word && count < 3;) {
        if (word != "fill" && word != "stroke" && word != "markers") return {};  // not a paint-order: the default
        // A repeated keyword keeps its first place, so "stroke stroke" counts once.
        if (std::find(order.begin(), order.begin() + long(count), word) == order.begin() + long(count))
            order[count++] = word;
    }
    // For "markers" the order becomes markers, fill, stroke: markersFirst is true (0 before 1 and
    // 2), strokeFirst false (2 after 1).
    for (const char* word : {"fill", "stroke", "markers"})
        if (std::find(order.begin(), order.begin() + long(count), word) == order.begin() + long(count))
            order[count++] = word;
    auto at = [&](const char* word) { return std::find(order.begin(), order.end(), word) - order.begin(); };
    return {at("stroke") < at("fill"), at("markers") < at("fill") && at("markers") < at("stroke")};
}

}  // namespace kestrin::svg::render
