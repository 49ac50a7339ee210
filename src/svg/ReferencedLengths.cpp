/*
 * Reads one paint-server length, as a bounding-box fraction or through the AttributeReader.
 */
#include "svg/ReferencedLengths.hpp"

#include <cmath>

#include "svg/TextNumbers.hpp"

namespace kestrin::svg {

double paintLength(const AttributeReader& reader, const rt::Xml& xml, const LengthSource& owner, const char* name,
                   bool inBox, double fallback) {
    double v;
    if (inBox) {
        rt::String text = trimmed(xml.get(name));
        v = parseNumber(text);
        // A trailing '%' scales the number by 1/100, so a percentage gives the same fraction as
        // when written plain.
        if (text.view().ends_with("%")) v /= 100;
    } else {
        v = reader.getFloat(BorrowedSource(xml, owner), name, fallback);
    }
    // A NaN or infinite result gives fallback.
    return std::isfinite(v) ? v : fallback;
}

}  // namespace kestrin::svg
