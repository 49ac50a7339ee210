#pragma once
// The display kit's drawing enumerations as the drawing layer records them: an index in the
// kit's value order, or kNoValue for an absent (null) value.
#include <span>

#include "runtime/core/Dynamic.hpp"

namespace kestrin::svg::gfx {

constexpr int kNoValue = -1;

namespace caps {
enum : int { ROUND, NONE, SQUARE };
}
namespace joint {
enum : int { ROUND, MITER, BEVEL };
}
namespace scaleMode {
enum : int { NORMAL, NONE, VERTICAL, HORIZONTAL, OPENGL };
}
namespace spread {
enum : int { PAD, REPEAT, REFLECT };
}
namespace interp {
enum : int { RGB, LINEAR_RGB };
}
namespace gradientType {
enum : int { RADIAL, LINEAR };
}

// The constructor names of one enumeration, in index order.
struct DrawEnum {
    std::span<const char* const> names;

    // The name of an index, or null for kNoValue and indices outside the table.
    rt::Dynamic nameOf(int index) const;
    // The index of a name, kNoValue for null or an unknown name.
    int indexOf(const rt::Dynamic& name) const;
    int size() const { return int(names.size()); }
};

extern const DrawEnum capsStyles;
extern const DrawEnum jointStyles;
extern const DrawEnum scaleModes;  // with OPENGL
extern const DrawEnum spreadMethods;
extern const DrawEnum interpolationMethods;
extern const DrawEnum gradientTypes;

}  // namespace kestrin::svg::gfx
