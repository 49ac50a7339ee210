#pragma once
// Coverage bitmaps of rasterised glyphs, keyed by face, size, glyph, synthesis and the quarter
// pixel the glyph starts on, so a static text costs no rasterising after its first draw.
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "kit/text/FontRegistry.hpp"

namespace nme::text {

class GlyphCache {
public:
    static GlyphCache& instance();

    static constexpr int kSubpixelSteps = 4;

    // `subpixel` in [0, kSubpixelSteps).
    std::shared_ptr<const GlyphBitmap> get(const FaceRef& face, uint32_t glyph, double sizePx, int subpixel);

    // Glyphs rasterised so far (not found in the cache).
    uint64_t rasterisations() const;
    void clear();

private:
    struct Key {
        uint32_t face;
        uint32_t glyph;
        uint32_t size;  // 1/64 pixel
        uint32_t flags;  // synthesis bits and the subpixel step
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& k) const noexcept {
            uint64_t h = (uint64_t(k.face) << 32 | k.glyph) * 0x9E3779B97F4A7C15ull;
            return size_t(h ^ (uint64_t(k.size) << 8 | k.flags) * 0xC2B2AE3D27D4EB4Full);
        }
    };
    static constexpr size_t kMaxEntries = 8192;

    mutable std::mutex lock_;  // leaf lock; rasterising happens outside it
    std::unordered_map<Key, std::shared_ptr<const GlyphBitmap>, KeyHash> entries_;
    uint64_t rasterisations_ = 0;
};

}  // namespace nme::text
