#pragma once
// The reference of a linking element: "xlink:href", or the plain "href" newer files write.
#include "runtime/text/Xml.hpp"

namespace kestrin::svg {

// Null when the node has neither.
rt::String hrefOf(const rt::Xml& node);

}  // namespace kestrin::svg
