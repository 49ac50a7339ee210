// cacheAsBitmap: the subtree drawn into a texture of its own, reused while it draws the same.
#include <cmath>

#include "kit/render/Renderer.hpp"

namespace nme {

namespace {
// Larger objects are drawn directly, as they would cost more memory than they save.
constexpr double kMaxCacheSide = 4096;
}  // namespace

bool Renderer::drawCached(DisplayObject& o, const geom::Affine& m, const geom::ColorXform& c, BlendState blend) {
    const geom::Affine linear{m.a, m.b, m.c, m.d, 0, 0};
    const geom::Box lb = o.localBounds();
    if (lb.isEmpty()) return true;
    const geom::Box pb = linear.mapBox(lb);
    if (!std::isfinite(pb.x) || !std::isfinite(pb.y) || !std::isfinite(pb.width) || !std::isfinite(pb.height))
        return false;
    const double x0 = std::floor(pb.x), y0 = std::floor(pb.y);
    const double w = std::ceil(pb.right()) - x0, h = std::ceil(pb.bottom()) - y0;
    if (w > kMaxCacheSide || h > kMaxCacheSide) return false;
    if (!(w > 0) || !(h > 0)) return true;

    const uint64_t signature = BitmapCache::signature(o);
    CachedBitmap& e = bitmapCache_.entry(o);
    e.used = true;
    const bool fresh = e.target && e.signature == signature && e.a == m.a && e.b == m.b && e.c == m.c && e.d == m.d &&
                       e.x0 == x0 && e.y0 == y0 && e.target->width() == int(w) && e.target->height() == int(h);
    if (!fresh) {
        batch_.flush();
        const Target outer = target_;
        const geom::Affine outerStage = stageToTarget_;
        if (!e.target || e.target->width() != int(w) || e.target->height() != int(h))
            e.target = std::make_unique<RenderTarget>(int(w), int(h));
        // The same layer depth as outside: what draws inside looks as it would without the cache.
        beginTarget({e.target->framebuffer(), int(w), int(h), 0, outer.layerDepth});
        glClearColor(0, 0, 0, 0);
        glClearStencil(0);
        glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        stageToTarget_ = outerStage.followedBy({1, 0, 0, 1, -m.tx - x0, -m.ty - y0});
        renderInside(o, linear.followedBy({1, 0, 0, 1, -x0, -y0}), geom::ColorXform{}, BlendState::Normal);
        batch_.flush();
        beginTarget(outer);
        stageToTarget_ = outerStage;
        e.a = m.a, e.b = m.b, e.c = m.c, e.d = m.d, e.x0 = x0, e.y0 = y0;
        e.signature = signature;
        ++stats_.cacheRedraws;
    }
    geom::ColorXform color = c;
    if (blend == BlendState::Invert) color = geom::ColorXform{0, 0, 0, c.alphaMultiplier, 255, 255, 255, c.alphaOffset};
    drawTexture(e.target->texture(), {m.tx + x0, m.ty + y0, w, h}, true, color, blend);
    return true;
}

}  // namespace nme
