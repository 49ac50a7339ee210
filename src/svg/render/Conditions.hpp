#pragma once
// The conditional processing attributes of an element: whether it is drawn at all, and which
// child of a switch element is the one drawn.
#include "runtime/text/Xml.hpp"

namespace kestrin::svg::render {

// False when the element asks for an extension (none is supported) or for languages of which
// none is the reader's (English); features are all taken as supported.
bool conditionsHold(const rt::Xml& node);

// Whether the node is a switch element, which draws only its first child whose conditions hold.
bool isSwitch(const rt::Xml& node);

}  // namespace kestrin::svg::render
