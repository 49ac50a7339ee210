#pragma once
// The reference of a linking element: "xlink:href", or the plain "href" newer files write.
#include "runtime/text/Xml.hpp"

namespace kestrin::svg {

// Null when the node has neither.
rt::String hrefOf(const rt::Xml& node);
// The id of a "url(#id)" property value (spaces and quotes allowed); null for any other text.
rt::String urlId(const rt::String& value);

}  // namespace kestrin::svg
