#pragma once
// Whether an element's styles hide it: display "none" hides any element with its content;
// visibility "hidden" or "collapse" hides a leaf only, since children may show themselves again.
// And how opaque its styles make it.
#include "svg/element/DisplayElement.hpp"

namespace kestrin::svg::render {

bool hiddenByStyle(const element::DisplayElement& element, bool container);

// The element's opacity, its ancestors' multiplied in, within 0..1 (1 when unreadable).
double opacityOf(const element::DisplayElement& element);
// Whether a mask or filter value names no effect: empty or "none".
bool noEffect(const rt::String& value);

}  // namespace kestrin::svg::render
