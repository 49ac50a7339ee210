#pragma once
// Whether an element's styles hide it: display "none" hides any element with its content;
// visibility "hidden" or "collapse" hides a leaf only, since children may show themselves again.
#include "svg/element/DisplayElement.hpp"

namespace kestrin::svg::render {

bool hiddenByStyle(const element::DisplayElement& element, bool container);

}  // namespace kestrin::svg::render
