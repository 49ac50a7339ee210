#pragma once
// The size a document drawn on its own is laid out for: an outermost svg element without width
// or height takes what it leaves out from its viewBox (its size, or its aspect ratio beside the
// length it gives), as a picture of its own has no page around it to fill.
#include "svg/AttributeReader.hpp"

namespace kestrin::svg {

// The root's lengths are read before it has an element object: its XML, no enclosing viewBox.
struct RootLengths : LengthSource {
    const rt::Xml* node;
    explicit RootLengths(const rt::Xml* n) : node(n) {}
    const rt::Xml* xml() const override { return node; }
    std::optional<Size> ownerViewBox() const override { return std::nullopt; }
};

// The owner size for `xml` (a document or its root element): `fallback` on each side the root
// gives a length for, or where it has no usable viewBox.
LengthSource::Size standaloneSize(const rt::Xml& xml, const AttributeReader& reader, LengthSource::Size fallback);

}  // namespace kestrin::svg
