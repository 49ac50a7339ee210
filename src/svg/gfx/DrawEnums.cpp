/*
 * Name tables for the drawing enumerations, kept in the index order of the constants in
 * DrawEnums.hpp, with lookups from an index to its name and from a name back to its index.
 */
#include "svg/gfx/DrawEnums.hpp"

namespace kestrin::svg::gfx {

namespace {
// Each table's order must follow its enumeration's values: caps::SQUARE is 2, so kCaps[2] has to
// be "SQUARE".
constexpr const char* kCaps[] = {"ROUND", "NONE", "SQUARE"};
constexpr const char* kJoints[] = {"ROUND", "MITER", "BEVEL"};
constexpr const char* kScaleModes[] = {"NORMAL", "NONE", "VERTICAL", "HORIZONTAL", "OPENGL"};
constexpr const char* kSpreads[] = {"PAD", "REPEAT", "REFLECT"};
constexpr const char* kInterps[] = {"RGB", "LINEAR_RGB"};
constexpr const char* kGradientTypes[] = {"RADIAL", "LINEAR"};
}  // namespace

const DrawEnum capsStyles{kCaps};
const DrawEnum jointStyles{kJoints};
const DrawEnum scaleModes{kScaleModes};
const DrawEnum spreadMethods{kSpreads};
const DrawEnum interpolationMethods{kInterps};
const DrawEnum gradientTypes{kGradientTypes};

rt::Dynamic DrawEnum::nameOf(int index) const {
    if (index < 0 || index >= size()) return rt::Dynamic();
    return rt::Dynamic(names[size_t(index)]);
}

int DrawEnum::indexOf(const rt::Dynamic& name) const {
    // A null or any other non-string value gives kNoValue; otherwise the first entry that matches
    // exactly gives its index.
    if (!name.isString()) return kNoValue;
    for (int i = 0; i < size(); ++i)
        if (name.rawString() == names[size_t(i)]) return i;
    return kNoValue;
}

}  // namespace kestrin::svg::gfx
