/*
 * Loads font bytes into a FreeType face, used for glyph outlines and bitmaps, and a HarfBuzz font,
 * used for shaping. Style flags and metrics in fractions of an em are read once, at load. Faces
 * are created and freed on one process-wide FreeType library, under its lock. Each face's glyph
 * slot is guarded by the face's own lock, which rasterise takes before calling loadOutline.
 */
#include "kit/text/FontFace.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H
#include <hb-ot.h>
#include <hb.h>

#include <atomic>
#include <cmath>
#include <cstring>

namespace nme::text {

namespace {

// The one FreeType library; making and freeing faces on it is serialised by this lock.
struct Library {
    std::mutex lock;
    FT_Library ft = nullptr;
    Library() { FT_Init_FreeType(&ft); }
};
Library& library() {
    static Library* lib = new Library();  // outlives every face, also at process exit
    return *lib;
}

// Ids count up from 1, one per loaded face, leaving the header's default 0 unused by any face that
// loads.
std::atomic<uint32_t> nextFaceId{1};

}  // namespace

std::shared_ptr<FontFace> FontFace::load(Bytes data, std::string* error, int index) {
    if (!data || data->empty()) {
        if (error) *error = "empty";
        return nullptr;
    }
    std::shared_ptr<FontFace> face(new FontFace());
    // Stored first because FreeType and HarfBuzz both read these bytes in place, so the face must
    // keep them alive as long as either object lives.
    face->data_ = data;
    {
        Library& lib = library();
        std::lock_guard<std::mutex> guard(lib.lock);
        if (!lib.ft ||
            FT_New_Memory_Face(lib.ft, data->data(), FT_Long(data->size()), FT_Long(index), &face->ft_) != 0) {
            // Cleared so the destructor does not call FT_Done_Face on a face that never opened.
            face->ft_ = nullptr;
            if (error) *error = "not a font file";
            return nullptr;
        }
    }
    FT_Face ft = face->ft_;
    // Returning null destroys the face, and its destructor frees the FreeType face under the
    // library lock. A zero units-per-em would divide by zero below.
    if (!(ft->face_flags & FT_FACE_FLAG_SCALABLE) || ft->units_per_EM == 0) {
        if (error) *error = "not a scalable font";
        return nullptr;
    }
    face->family_ = ft->family_name ? ft->family_name : "";
    face->styleName_ = ft->style_name ? ft->style_name : "";
    face->bold_ = (ft->style_flags & FT_STYLE_FLAG_BOLD) != 0;
    face->italic_ = (ft->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
    face->id_ = nextFaceId.fetch_add(1);
    face->unitsPerEm_ = ft->units_per_EM;

    const double em = ft->units_per_EM;
    FaceMetrics& m = face->metrics_;
    // FreeType's descender is negative, hence the negation. For example, 1000 units with ascender
    // 800, descender -200 and height 1200 give 0.8, 0.2 and a line gap of 0.2.
    m.ascent = ft->ascender / em;
    m.descent = -ft->descender / em;
    m.lineGap = std::max(0.0, ft->height / em - m.ascent - m.descent);
    // With no underline data the FaceMetrics defaults stay; the position is negated so that
    // positive means below the baseline.
    if (ft->underline_thickness > 0) {
        m.underlinePosition = -ft->underline_position / em;
        m.underlineThickness = ft->underline_thickness / em;
    }
    if (const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2));
        os2 && os2->version != 0xFFFF && os2->yStrikeoutSize > 0) {
        m.strikeoutPosition = os2->yStrikeoutPosition / em;
        m.strikeoutThickness = os2->yStrikeoutSize / em;
    }

    // The blob borrows the bytes without copying; destroying it and hbFace afterwards only drops
    // references the font still holds.
    hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(data->data()), unsigned(data->size()),
                                     HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    hb_face_t* hbFace = hb_face_create(blob, unsigned(index));
    hb_blob_destroy(blob);
    hb_blob_t* vmtx = hb_face_reference_table(hbFace, HB_TAG('v', 'm', 't', 'x'));
    face->hasVertical_ = hb_blob_get_length(vmtx) > 0;
    hb_blob_destroy(vmtx);
    face->hbFont_ = hb_font_create(hbFace);
    hb_face_destroy(hbFace);
    hb_ot_font_set_funcs(face->hbFont_);
    // At this scale, HarfBuzz answers in font units; callers divide by unitsPerEm to get ems.
    hb_font_set_scale(face->hbFont_, face->unitsPerEm_, face->unitsPerEm_);
    hb_font_make_immutable(face->hbFont_);
    return face;
}

FontFace::~FontFace() {
    if (hbFont_) hb_font_destroy(hbFont_);
    if (ft_) {
        Library& lib = library();
        std::lock_guard<std::mutex> guard(lib.lock);
        FT_Done_Face(ft_);
    }
}

std::optional<double> FontFace::verticalAdvance(uint32_t glyph) const {
    if (!hasVertical_) return std::nullopt;
    // Shaping's y axis points up: the advance down the line is negative.
    const double advance = -double(hb_font_get_glyph_v_advance(hbFont_, glyph)) / unitsPerEm_;
    return advance > 0 ? std::optional<double>(advance) : std::nullopt;
}

bool FontFace::hasGlyphFor(uint32_t code) const {
    hb_codepoint_t glyph = 0;
    // Glyph 0 is .notdef, so a code mapped to it counts as missing.
    return hb_font_get_nominal_glyph(hbFont_, code, &glyph) && glyph != 0;
}

bool FontFace::loadOutline(uint32_t glyph, double sizePx, bool embolden, bool slant) {
    // NaN fails this test too.
    if (!(sizePx > 0 && sizePx < 1e6)) return false;  // no size, or past what 26.6 units hold
    // 26.6 fixed point: 12.5 px becomes 800. Sizes under 1/128 px round to 0 and fail below.
    FT_F26Dot6 size = FT_F26Dot6(std::lround(sizePx * 64));
    // At 72 dpi, one point equals one pixel.
    if (size < 1 || FT_Set_Char_Size(ft_, 0, size, 72, 72) != 0) return false;
    if (FT_Load_Glyph(ft_, glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) return false;
    FT_GlyphSlot slot = ft_->glyph;
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return false;
    if (embolden) {
        // One pixel of horizontal widening per 24 px of size; the vertical strength is 0, so line
        // height is unchanged.
        FT_Pos strength = FT_Pos(sizePx * 64 / 24);
        FT_Outline_EmboldenXY(&slot->outline, strength, 0);
    }
    if (slant) {
        FT_Matrix shear = {0x10000, 0x0366A, 0, 0x10000};  // about 12 degrees
        FT_Outline_Transform(&slot->outline, &shear);
    }
    return true;
}

GlyphBitmap FontFace::rasterise(uint32_t glyph, double sizePx, double offsetX, bool embolden, bool slant) {
    GlyphBitmap out;
    // Held from loading to copying, because every glyph of this face shares one slot.
    std::lock_guard<std::mutex> guard(ftLock_);
    if (!loadOutline(glyph, sizePx, embolden, slant)) return out;
    FT_GlyphSlot slot = ft_->glyph;
    // A quarter pixel becomes 16 units.
    FT_Outline_Translate(&slot->outline, FT_Pos(std::lround(offsetX * 64)), 0);
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return out;
    const FT_Bitmap& bm = slot->bitmap;
    out.left = slot->bitmap_left;
    out.top = slot->bitmap_top;
    out.width = int(bm.width);
    out.rows = int(bm.rows);
    out.coverage.resize(size_t(out.width) * size_t(out.rows));
    // Copied row by row because FreeType's pitch can differ from the width; the output rows are
    // packed at exactly width bytes each.
    for (int y = 0; y < out.rows; ++y)
        std::memcpy(out.coverage.data() + size_t(y) * out.width, bm.buffer + ptrdiff_t(y) * bm.pitch,
                    size_t(out.width));
    return out;
}

}  // namespace nme::text
