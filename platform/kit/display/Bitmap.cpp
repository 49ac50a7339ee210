/*
 * Bitmap is a display object showing a BitmapData at its pixel size from the origin, hit-tested by
 * that box. contentImage fills one reused ContentImage with the surface, its version, the
 * BitmapData pointer as key and the smoothing flag; contentVersion folds the same three into one
 * number so the renderer can tell when to redraw. Swapping the bitmap or smoothing changes that
 * number even when the data's own version does not.
 */
#include "kit/display/Bitmap.hpp"

#include "runtime/core/ArgPolicy.hpp"
#include "runtime/core/ClassBuilder.hpp"

namespace nme {

// Another BitmapData (whose own version may be the same) or smoothing draws differently too.
uint64_t Bitmap::contentVersion() {
    // No bitmap gives 0. Example: version 3 with smoothing on gives 7 before the scaled pointer is
    // mixed in, so two BitmapData at equal versions still differ.
    if (!data_) return 0;
    return (data_->version() << 1 | uint64_t(smoothing)) ^
           uint64_t(reinterpret_cast<uintptr_t>(data_.get())) * 0x9e3779b97f4a7c15ull;
}

Bitmap::Bitmap(const rt::Ref<BitmapData>& bitmapData, const rt::String& pixelSnapping_, bool smoothing_)
    : DisplayObject("Bitmap"), pixelSnapping(pixelSnapping_), smoothing(smoothing_), data_(bitmapData) {}

geom::Box Bitmap::contentBounds() {
    if (!data_) return {};
    const Surface& s = data_->imageSurface();
    return {0, 0, double(s.width), double(s.height)};
}

const ContentImage* Bitmap::contentImage(double, double) {
    // A missing or empty bitmap yields no image and nothing is drawn; the returned pointer points
    // at a member reused by every call.
    if (!data_ || data_->imageSurface().empty()) return nullptr;
    image_.surface = &data_->imageSurface();
    image_.version = data_->version();
    image_.key = data_.get();
    image_.smoothing = smoothing;
    return &image_;
}

RT_REGISTER(Bitmap, "nme.display.Bitmap", [](rt::ClassBuilder<Bitmap>& b) {
    b.extends<DisplayObject>()
        .constructor(
            "bitmapData: nme.display.BitmapData = nil, pixelSnapping: String = \"auto\", smoothing: Bool = false",
            [](rt::Args a) -> rt::Dynamic {
                return rt::Dynamic(rt::make<Bitmap>(rt::lenientArg<rt::Ref<BitmapData>>(a, 0),
                                                    rt::lenientArg<rt::String>(a, 1), rt::lenientArg<bool>(a, 2)));
            })
        .property<&Bitmap::get_bitmapData, &Bitmap::set_bitmapData>("bitmapData")
        .field<&Bitmap::pixelSnapping>("pixelSnapping")
        .field<&Bitmap::smoothing>("smoothing");
});

}  // namespace nme
