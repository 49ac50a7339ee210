#pragma once
// format.svg.BitmapDataManager: turns the SVG text of a pattern into a bitmap and caches the
// bitmaps process-wide. The cache key holds the pattern's text besides its id and the scale, so
// documents that reuse an id never share a bitmap and a changed pattern is drawn anew.
#include <functional>

#include "kit/display/BitmapData.hpp"
#include "runtime/core/Containers.hpp"
#include "runtime/text/Xml.hpp"

namespace kestrin::svg::gfx {

class BitmapDataManager : public rt::Object {
    RT_CLASS(BitmapDataManager)
public:
    // Draws SVG text as a document of its own into a transparent bitmap of the document's size,
    // scaled by `scale` and cropped to that size. The renderer's library fills it when it loads.
    using Rasterizer = std::function<rt::Ref<nme::BitmapData>(const rt::String& svgText, double scale)>;
    static Rasterizer rasterizerSlot;

    // The cache, by key; it starts afresh once it holds kMaxCached bitmaps.
    static rt::Ref<rt::StringMap>& bitmaps();
    static double mScale;
    static constexpr size_t kMaxCached = 256;

    // A cached bitmap is returned whether or not `cache` is set; `cache` stores a new one.
    static rt::Ref<nme::BitmapData> create(const rt::String& svgText, const rt::String& key, double scale,
                                           bool cache = false);
    // A pattern element drawn as a document: a copy of it renamed to "svg", so the document's
    // own tree keeps its pattern element as it is.
    static rt::Ref<nme::BitmapData> createFromPattern(const rt::Xml& pattern, const rt::String& key, double scale = 1,
                                                      bool cache = true);
    // A new scale (NaN counts as new) empties the cache.
    static void setCacheScale(double scale);

    // The text of a copy of `pattern` named "svg".
    static rt::String patternDocumentText(const rt::Xml& pattern);
};

}  // namespace kestrin::svg::gfx
