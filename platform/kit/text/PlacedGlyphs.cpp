/*
 * Stores glyphs compactly, with what a run shares held once. Full PlacedGlyph values are rebuilt
 * by pairing a packed glyph with the run covering it. Runs stay sorted by firstGlyph because push
 * only appends, and runOf's binary search relies on that.
 */
#include "kit/text/PlacedGlyphs.hpp"

#include <algorithm>

namespace nme::text {

namespace {

bool sameFace(const FaceRef& a, const FaceRef& b) {
    return a.face == b.face && a.emboldenSynth == b.emboldenSynth && a.slantSynth == b.slantSynth;
}

}  // namespace

void PlacedGlyphs::push(const FaceRef& face, double size, uint32_t color, const PackedGlyph& glyph) {
    if (runs_.empty() || !sameFace(runs_.back().face, face) || runs_.back().size != size || runs_.back().color != color)
        runs_.push_back({face, size, color, uint32_t(glyphs_.size())});
    glyphs_.push_back(glyph);
}

void PlacedGlyphs::truncate(size_t count) {
    if (count >= glyphs_.size()) return;
    glyphs_.resize(count);
    while (!runs_.empty() && runs_.back().firstGlyph >= count) runs_.pop_back();
}

size_t PlacedGlyphs::runOf(size_t glyph) const {
    const auto after =
        std::partition_point(runs_.begin(), runs_.end(), [&](const GlyphRun& r) { return r.firstGlyph <= glyph; });
    // The last run starting at or before `glyph`: with runs starting at 0, 5 and 9, glyph 7 gives
    // run 1.
    return after == runs_.begin() ? 0 : size_t(after - runs_.begin()) - 1;
}

PlacedGlyph PlacedGlyphs::glyphAt(size_t i, size_t run) const {
    const PackedGlyph& g = glyphs_[i];
    const GlyphRun& r = runs_[run];
    return {r.face, g.glyph, g.x, g.y, r.size, r.color, g.charIndex};
}

}  // namespace nme::text
