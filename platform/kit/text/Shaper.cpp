/*
 * Shapes one item with HarfBuzz and converts its glyph positions to pixels.
 */
#include "kit/text/Shaper.hpp"

#include <hb.h>

namespace nme::text {

std::vector<ShapedGlyph> shape(const ShapeRequest& r) {
    std::vector<ShapedGlyph> out;
    if (r.end <= r.begin || !r.face) return out;
    hb_buffer_t* buf = hb_buffer_create();
    // The whole paragraph goes in as context but only begin..end is shaped. Clusters therefore
    // index the full paragraph, and shaping at the item's edges sees the neighbouring characters.
    hb_buffer_add_utf32(buf, reinterpret_cast<const uint32_t*>(r.paragraph.data()), int(r.paragraph.size()),
                        unsigned(r.begin), int(r.end - r.begin));
    hb_buffer_set_direction(buf, r.rightToLeft ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    // Fills in script and language; the direction set just before is kept.
    hb_buffer_guess_segment_properties(buf);
    hb_feature_t noKerning;
    hb_feature_from_string("-kern", -1, &noKerning);
    // With kerning off, the single feature "-kern" disables it; otherwise default features apply.
    hb_shape(r.face->shapingFont(), buf, r.kerning ? nullptr : &noKerning, r.kerning ? 0 : 1);

    unsigned count = 0;
    hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &count);
    hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &count);
    // Scales by size over units per em: at 16 px and 2048 units, an advance of 1229 becomes about
    // 9.6 px.
    const double scale = r.size / r.face->unitsPerEm();
    out.reserve(count);
    for (unsigned i = 0; i < count; ++i)
        out.push_back({info[i].codepoint, info[i].cluster, pos[i].x_advance * scale, pos[i].x_offset * scale,
                       pos[i].y_offset * scale});
    hb_buffer_destroy(buf);
    return out;
}

}  // namespace nme::text
