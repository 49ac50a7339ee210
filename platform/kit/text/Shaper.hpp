#pragma once
// HarfBuzz shaping of one item: a stretch of a paragraph in one face, size and direction.
#include <cstdint>
#include <string_view>
#include <vector>

#include "kit/text/FontRegistry.hpp"

namespace nme::text {

struct ShapedGlyph {
    uint32_t glyph;
    uint32_t cluster;  // index of the first character of the glyph's cluster, in the paragraph's text
    double advance;  // pixels
    double offsetX;
    double offsetY;  // pixels, positive upwards as HarfBuzz gives it
};

struct ShapeRequest {
    std::u32string_view paragraph;  // the whole paragraph, as context; control characters as spaces
    size_t begin;  // the item, within `paragraph`
    size_t end;
    const FontFace* face;
    double size;
    bool rightToLeft;
    bool kerning;
};

// Glyphs in visual order (for a right-to-left item, right to left reversed to left to right).
std::vector<ShapedGlyph> shape(const ShapeRequest& request);

}  // namespace nme::text
