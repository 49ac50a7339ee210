#pragma once
// One loaded font face: the FreeType face for glyph outlines and the HarfBuzz font for shaping,
// both over the same bytes, which the face owns.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "kit/raster/PathData.hpp"

struct FT_FaceRec_;
struct hb_font_t;

namespace nme::text {

// Vertical metrics as fractions of the font size (multiply by the pixel size).
struct FaceMetrics {
    double ascent = 0.8;
    double descent = 0.2;
    double lineGap = 0;
    double underlinePosition = 0.1;  // below the baseline, positive downwards
    double underlineThickness = 0.05;
    double strikeoutPosition = 0.25;  // above the baseline, positive upwards
    double strikeoutThickness = 0.05;
};

// A glyph's coverage at one size: `width` x `rows` bytes, its top-left at (left, -top) from the pen.
struct GlyphBitmap {
    int left = 0;
    int top = 0;
    int width = 0;
    int rows = 0;
    std::vector<uint8_t> coverage;
};

class FontFace {
public:
    using Bytes = std::shared_ptr<const std::vector<uint8_t>>;

    // Null, with `error` set, when the bytes are not a font FreeType reads; the error reads after
    // "<what> is" ("empty", "not a font file"). `index` picks the face of a collection file.
    static std::shared_ptr<FontFace> load(Bytes data, std::string* error, int index = 0);
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    const std::string& family() const { return family_; }
    const std::string& styleName() const { return styleName_; }
    bool bold() const { return bold_; }
    bool italic() const { return italic_; }
    uint32_t id() const { return id_; }
    const FaceMetrics& metrics() const { return metrics_; }

    // Shaping font at a scale of `unitsPerEm()` per em; immutable, so safe from any thread.
    hb_font_t* shapingFont() const { return hbFont_; }
    int unitsPerEm() const { return unitsPerEm_; }
    bool hasGlyphFor(uint32_t code) const;
    // How far `glyph` moves the pen down a vertical line, in ems, from the face's vertical
    // metrics; nullopt for a face without them.
    std::optional<double> verticalAdvance(uint32_t glyph) const;

    // Coverage of `glyph` at `sizePx`, moved right by `offsetX` (a fraction of a pixel), with
    // synthetic emboldening and slant where the family lacks the real face.
    GlyphBitmap rasterise(uint32_t glyph, double sizePx, double offsetX, bool embolden, bool slant);
    // The outline of `glyph` at `sizePx` with the same synthesis, in pixels from the pen on the
    // baseline, y downwards; empty for a glyph without one. Defined in GlyphOutline.cpp.
    PathData outline(uint32_t glyph, double sizePx, bool embolden, bool slant);

private:
    FontFace() = default;
    // Loads the glyph's scaled outline, synthesis applied, into the face's glyph slot; with
    // ftLock_ held.
    bool loadOutline(uint32_t glyph, double sizePx, bool embolden, bool slant);

    Bytes data_;
    FT_FaceRec_* ft_ = nullptr;
    hb_font_t* hbFont_ = nullptr;
    std::mutex ftLock_;  // FreeType faces are not safe to use from two threads at once
    std::string family_;
    std::string styleName_;
    bool bold_ = false;
    bool italic_ = false;
    uint32_t id_ = 0;
    int unitsPerEm_ = 1000;
    bool hasVertical_ = false;  // the face has vertical metrics (a vmtx table)
    FaceMetrics metrics_;
};

}  // namespace nme::text
