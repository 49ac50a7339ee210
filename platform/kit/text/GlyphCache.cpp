/*
 * Hands out shared glyph bitmaps from one process-wide map and rasterises a glyph only on a miss.
 * The lock guards the map and the counter but is released while rasterising. Two threads missing
 * the same key therefore both rasterise, and emplace keeps whichever entry landed first.
 */
#include "kit/text/GlyphCache.hpp"

#include <cmath>

namespace nme::text {

GlyphCache& GlyphCache::instance() {
    static GlyphCache* cache = new GlyphCache();
    return *cache;
}

std::shared_ptr<const GlyphBitmap> GlyphCache::get(const FaceRef& face, uint32_t glyph, double sizePx, int subpixel) {
    // Size is stored in 1/64 pixel, so 12.5 px gives 800. Flags pack the subpixel step above two
    // synthesis bits: step 3 with emboldening gives 13.
    Key key{face.face->id(), glyph, uint32_t(std::lround(sizePx * 64)),
            uint32_t(subpixel) << 2 | (face.emboldenSynth ? 1u : 0u) | (face.slantSynth ? 2u : 0u)};
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (auto it = entries_.find(key); it != entries_.end()) return it->second;
    }
    // Rasterises at key.size / 64.0, the rounded size, so every sizePx that maps to one key yields
    // the same bitmap.
    auto bitmap = std::make_shared<const GlyphBitmap>(face.face->rasterise(
        glyph, key.size / 64.0, double(subpixel) / kSubpixelSteps, face.emboldenSynth, face.slantSynth));
    std::lock_guard<std::mutex> guard(lock_);
    ++rasterisations_;
    if (entries_.size() >= kMaxEntries) entries_.clear();  // simple bound; a redraw refills what it needs
    entries_.emplace(key, bitmap);
    return bitmap;
}

uint64_t GlyphCache::rasterisations() const {
    std::lock_guard<std::mutex> guard(lock_);
    return rasterisations_;
}

void GlyphCache::clear() {
    std::lock_guard<std::mutex> guard(lock_);
    entries_.clear();
}

}  // namespace nme::text
