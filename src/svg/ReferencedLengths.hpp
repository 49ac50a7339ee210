#pragma once
// Lengths of paint servers: fractions of a shape's bounding box, or user-space lengths read from
// an element that a reference chain lends them from.
#include "svg/AttributeReader.hpp"

namespace kestrin::svg {

// An inherited attribute's percentages measure against the referencing element's viewport.
class BorrowedSource : public LengthSource {
public:
    BorrowedSource(const rt::Xml& xml, const LengthSource& owner) : xml_(xml), owner_(owner) {}
    const rt::Xml* xml() const override { return &xml_; }
    std::optional<Size> ownerViewBox() const override { return owner_.ownerViewBox(); }

private:
    const rt::Xml& xml_;
    const LengthSource& owner_;
};

// The attribute `name` of `xml`: in box units a fraction, written plain or as a percentage;
// else a length of the reader's. `fallback` when it is not a number.
double paintLength(const AttributeReader& reader, const rt::Xml& xml, const LengthSource& owner, const char* name,
                   bool inBox, double fallback);

}  // namespace kestrin::svg
