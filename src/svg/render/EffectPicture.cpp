#include "svg/render/EffectPicture.hpp"

#include <algorithm>
#include <cmath>

#include "kit/raster/ImageCodec.hpp"
#include "svg/render/RasterDraw.hpp"

namespace kestrin::svg::render {

using nme::Surface;
using nme::geom::Affine;
using nme::geom::Box;

namespace {

// One picture draws no more than this many pixels of all its layers at a placement; beyond
// it, the picture is drawn coarser and stretched.
constexpr int64_t kMaxPixelsPerPlacement = int64_t(64) << 20;
// How far beyond the part that shows the filter's pixels are still drawn, in device pixels.
constexpr double kMaxReach = 2048;

// How much of what lies under the mask shows at each pixel: the mask's luminance (of its
// premultiplied colour, so its opacity counts too) or its alpha alone.
void multiplyByMask(Surface& content, const Surface& mask, bool alphaOnly) {
    for (size_t i = 0; i < content.pixels.size(); ++i) {
        const uint32_t m = mask.pixels[i];
        const double cover =
            alphaOnly ? (m >> 24) / 255.0
                      : (0.2125 * ((m >> 16) & 0xFF) + 0.7154 * ((m >> 8) & 0xFF) + 0.0721 * (m & 0xFF)) / 255.0;
        uint32_t& p = content.pixels[i];
        if (cover >= 1 || !p) continue;
        auto scaled = [&](int shift) { return uint32_t(std::lround(((p >> shift) & 0xFF) * cover)) << shift; };
        p = scaled(24) | scaled(16) | scaled(8) | scaled(0);
    }
}

// A map that leaves sizes as they are: the walk's own resolution, only moved.
bool keepsPixels(const Affine& m) {
    constexpr double kNear = 1e-6;
    return std::abs(m.a - 1) < kNear && std::abs(m.d - 1) < kNear && std::abs(m.b) < kNear && std::abs(m.c) < kNear;
}

bool same(const Affine& p, const Affine& q) {
    return p.a == q.a && p.b == q.b && p.c == q.c && p.d == q.d && p.tx == q.tx && p.ty == q.ty;
}

bool same(const Box& p, const Box& q) { return p.x == q.x && p.y == q.y && p.width == q.width && p.height == q.height; }

}  // namespace

EffectPicture::EffectPicture(Parts parts) : parts_(std::move(parts)) {}

int64_t EffectPicture::layersPerPixel() const {
    return 1 + (parts_.mask ? 1 : 0) + (parts_.chain ? parts_.chain->costPerPixel() : 0);
}

Surface EffectPicture::draw(const Affine& targetToPixels, int w, int h) const {
    Surface content(w, h);
    if (parts_.content) drawGraphics(content, *parts_.content, targetToPixels);
    if (parts_.chain)
        content = runFilterChain(*parts_.chain, content,
                                 {parts_.primitives.followedBy(targetToPixels),
                                  parts_.primitivePositions.followedBy(targetToPixels), targetToPixels});
    if (parts_.mask) {
        Surface mask(w, h);
        drawGraphics(mask, *parts_.mask, targetToPixels);
        multiplyByMask(content, mask, parts_.maskAlphaOnly);
    }
    return content;
}

const Surface& EffectPicture::imageSurface() const {
    if (!walkPixels_) walkPixels_ = draw(Affine{1, 0, 0, 1, -parts_.area.x, -parts_.area.y}, width(), height());
    return *walkPixels_;
}

const Surface* EffectPicture::imageSurfaceAt(const Affine& imageToDevice, const Box& deviceClip,
                                             Affine& pixelsToImage) const {
    pixelsToImage = {};
    if (keepsPixels(imageToDevice)) return &imageSurface();
    if (same(imageToDevice, deviceKey_) && same(deviceClip, deviceClipKey_)) {
        pixelsToImage = devicePixelsToImage_;
        return &devicePixels_;
    }
    const Affine targetToImage{1, 0, 0, 1, -parts_.area.x, -parts_.area.y};
    Affine targetToDevice = targetToImage.followedBy(imageToDevice);
    // The filter spreads pixels from beyond the part that shows into it.
    double reachX = 0, reachY = 0;
    if (parts_.chain) {
        const nme::geom::Vec2 reach = parts_.chain->reach();
        const Affine toDevice = parts_.primitives.followedBy(targetToDevice);
        const nme::geom::Vec2 rx = toDevice.mapDelta(reach.x, 0), ry = toDevice.mapDelta(0, reach.y);
        reachX = std::min(std::abs(rx.x) + std::abs(ry.x), kMaxReach);
        reachY = std::min(std::abs(rx.y) + std::abs(ry.y), kMaxReach);
    }
    const Box near{deviceClip.x - reachX, deviceClip.y - reachY, deviceClip.width + 2 * reachX,
                   deviceClip.height + 2 * reachY};
    Box shown = targetToDevice.mapBox(parts_.area).intersection(near);
    const double area = shown.width * shown.height * double(layersPerPixel());
    if (!(area > 0)) return &imageSurface();
    // Too many pixels: drawn coarser, at a scale whose pixels stay within the bound.
    if (area > double(kMaxPixelsPerPlacement)) {
        const double r = std::sqrt(double(kMaxPixelsPerPlacement) / area);
        const Affine coarser{r, 0, 0, r, 0, 0};
        targetToDevice = targetToDevice.followedBy(coarser);
        shown = coarser.mapBox(shown);
    }
    const double left = std::floor(shown.x), top = std::floor(shown.y);
    const int64_t w = int64_t(std::ceil(shown.right()) - left), h = int64_t(std::ceil(shown.bottom()) - top);
    const int64_t cost = w * h * layersPerPixel();
    if (!nme::imageSizeAllowed(w, h) || !parts_.budget || parts_.budget->left < cost) return &imageSurface();
    parts_.budget->left -= cost;
    const Affine targetToPixels = targetToDevice.followedBy(Affine{1, 0, 0, 1, -left, -top});
    devicePixels_ = draw(targetToPixels, int(w), int(h));
    devicePixelsToImage_ = targetToPixels.inverse().followedBy(targetToImage);
    deviceKey_ = imageToDevice;
    deviceClipKey_ = deviceClip;
    pixelsToImage = devicePixelsToImage_;
    return &devicePixels_;
}

}  // namespace kestrin::svg::render
