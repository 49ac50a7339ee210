/*
 * Works out the size a document drawn alone is laid out for. viewBoxSize reads the root's viewBox
 * as four numbers and keeps its width and height when both are positive and finite. standaloneSize
 * fills each side the root omits or gives as a percentage from that box: the box size itself, or
 * the given side scaled by the box's aspect ratio, read through the AttributeReader against
 * RootLengths. Any side it cannot work out keeps the fallback.
 */
#include "svg/document/StandaloneSize.hpp"

#include <array>
#include <cmath>

#include "svg/TextNumbers.hpp"

namespace kestrin::svg {

namespace {

// The viewBox's width and height, when it holds four numbers and both are above 0.
std::optional<LengthSource::Size> viewBoxSize(const rt::Xml& root) {
    if (!root.exists("viewBox")) return std::nullopt;
    const std::string text = root.get("viewBox").str();
    const std::string_view t = text;
    std::array<double, 4> v{};
    size_t at = 0;
    for (double& n : v) {
        // Any run of whitespace and commas separates numbers, so "0,0 200 100" and "0 0 200,100"
        // both read as 0, 0, 200, 100.
        at = t.find_first_not_of(" \t\r\n,", at);
        const size_t length = at == std::string_view::npos ? 0 : numberLength(t.substr(at));
        if (length == 0) return std::nullopt;
        n = parseNumber(rt::String(std::string(t.substr(at, length))));
        at += length;
    }
    // Written as a negation so that a NaN side fails too.
    if (!(v[2] > 0 && v[3] > 0) || !std::isfinite(v[2]) || !std::isfinite(v[3])) return std::nullopt;
    return LengthSource::Size{v[2], v[3]};
}

}  // namespace

LengthSource::Size standaloneSize(const rt::Xml& xml, const AttributeReader& reader, LengthSource::Size fallback) {
    const rt::Xml* root = xml.kind() == rt::Xml::Document ? xml.firstElement().get() : &xml;
    if (!root) return fallback;
    // A percentage is of a viewport a picture of its own has not got: the viewBox gives that side.
    auto given = [root](const char* name) {
        return root->exists(name) && !trimmed(root->get(name)).view().ends_with('%');
    };
    const bool hasWidth = given("width"), hasHeight = given("height");
    if (hasWidth && hasHeight) return fallback;
    const auto box = viewBoxSize(*root);
    if (!box) return fallback;
    if (!hasWidth && !hasHeight) return *box;
    const RootLengths lengths(root);
    // Example: viewBox 0 0 200 100 gives ratio 2; width="50" makes the height 25, and height="30"
    // makes the width 60, while the given side itself keeps the fallback.
    const double ratio = box->width / box->height;
    if (hasWidth) {
        const double width = reader.getFloat(lengths, "width", fallback.width);
        return {fallback.width, width > 0 && std::isfinite(width) ? width / ratio : fallback.height};
    }
    const double height = reader.getFloat(lengths, "height", fallback.height);
    return {height > 0 && std::isfinite(height) ? height * ratio : fallback.width, fallback.height};
}

}  // namespace kestrin::svg
