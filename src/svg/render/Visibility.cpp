#include "svg/render/Visibility.hpp"

#include "svg/AttributeReader.hpp"
#include "svg/TextNumbers.hpp"

namespace kestrin::svg::render {

bool hiddenByStyle(const element::DisplayElement& element, bool container) {
    if (!element.styles) return false;
    if (trimmed(styleText(element.styles, "display")) == "none") return true;
    if (container) return false;
    rt::String visibility = trimmed(styleText(element.styles, "visibility"));
    return visibility == "hidden" || visibility == "collapse";
}

}  // namespace kestrin::svg::render
