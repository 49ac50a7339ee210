#pragma once
// paint-order: which of fill, stroke and markers an element paints first ("normal": fill,
// stroke, markers). Those a list leaves out follow in that order.
#include "svg/AttributeReader.hpp"

namespace kestrin::svg::render {

struct PaintOrder {
    bool strokeFirst = false;  // the stroke lies under the fill
    bool markersFirst = false;  // the markers lie under the fill and the stroke
};

PaintOrder paintOrderOf(const AttributeReader::StyleMap& styles);

}  // namespace kestrin::svg::render
