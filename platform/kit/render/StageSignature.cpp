/*
 * Tells the main loop whether a stage frame would show anything, and gives a 64-bit digest of what
 * decides its pixels. The digest starts from the display list's own signature. It then folds in
 * what that signature cannot see (filters, masks off the stage), the stage colour, the target
 * size, the view matrix, each Stage3D layer's picture and each video plane. Layers and planes are
 * read through the Renderer's slots, and add nothing when a slot is unset.
 */
#include "kit/render/StageSignature.hpp"

#include <bit>

#include "kit/display/DisplayTreeWalk.hpp"
#include "kit/display/Stage3D.hpp"
#include "kit/render/BitmapCache.hpp"
#include "kit/render/Renderer.hpp"

namespace nme {

namespace {

// Hidden subtrees are skipped, and the walk stops at the first visible object with tiled content
// or non-empty content bounds, so `shows` is true only when the walk stopped.
bool showsAnything(DisplayObject& root) {
    bool shows = false;
    forEachInTree(root, [&](DisplayObject& o) {
        if (!o.get_visible()) return TreeStep::Skip;
        shows = o.tiledContent() || !o.contentBounds().isEmpty();
        return shows ? TreeStep::Stop : TreeStep::Descend;
    });
    return shows;
}

// What the display list's digest cannot see: filters are read at draw time from objects a script
// may change in place (so a stage with filters is drawn every frame), and a mask off the
// display list draws with its own content and place.
bool addUnseen(DisplayObject& root, uint64_t& h) {
    // The walk stops at the first visible object with filters; the caller then makes its digest
    // depend on the frame, so mask data folded in before that point does no harm.
    bool filtered = false;
    forEachInTree(root, [&](DisplayObject& o) {
        if (!o.get_visible()) return TreeStep::Skip;
        if (!o.filterList().empty()) {
            filtered = true;
            return TreeStep::Stop;
        }
        // A mask with no stage is only reached through its owner, so its content version and its
        // whole concatenated matrix go into the digest here.
        if (DisplayObject* mask = o.maskLink(); mask && !mask->stageOf()) {
            const geom::Affine m = mask->concatenatedMatrix();
            h = h * 0x100000001b3ull ^ mask->contentVersion();
            for (double v : {m.a, m.b, m.c, m.d, m.tx, m.ty}) h = h * 0x100000001b3ull ^ std::bit_cast<uint64_t>(v);
        }
        return TreeStep::Descend;
    });
    return filtered;
}

// Stage3D items are passed with the picture the layer slot gives for each; other item types are
// skipped, and nothing runs without a slot or a stage3Ds list.
template <class F>
void forEachLayer(Stage& stage, F&& f) {
    auto& slot = Renderer::stage3DLayerSlot();
    if (!slot || !stage.stage3Ds) return;
    for (const rt::Dynamic& item : stage.stage3Ds->items())
        if (auto* layer = item.as<Stage3D>()) f(*layer, slot(*layer));
}

std::vector<Renderer::VideoPlane> videoPlanes(Stage& stage) {
    std::vector<Renderer::VideoPlane> planes;
    if (auto& slot = Renderer::stageVideoSlot()) slot(stage, planes);
    return planes;
}

}  // namespace

// Any video plane, any visible layer with a texture, or visible display content; the tree walk
// runs only when the cheaper checks find nothing.
bool stageShowsAnything(Stage& stage) {
    bool layers = !videoPlanes(stage).empty();
    forEachLayer(stage,
                 [&](Stage3D& layer, const Renderer::LayerImage& image) { layers |= layer.visible && image.texture; });
    return layers || showsAnything(stage);
}

uint64_t stageSignature(Stage& stage, int width, int height, const geom::Affine& view) {
    static uint64_t frames = 0;
    uint64_t h = BitmapCache::signature(stage);
    // This is h ^ (++frames << 1): for the same display list, two consecutive filtered calls never
    // give the same digest.
    if (addUnseen(stage, h)) return h ^ ++frames << 1;  // never the one before
    // Each value is mixed with shifted copies of the running digest, so the order of the adds
    // matters.
    auto add = [&](uint64_t v) { h = (h ^ (v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2))) * 0x100000001b3ull; };
    add(uint64_t(uint32_t(stage.get_color())));
    // Width in the high word and height in the low word, so 800x600 and 600x800 differ.
    add(uint64_t(uint32_t(width)) << 32 | uint32_t(height));
    for (double v : {view.a, view.b, view.c, view.d, view.tx, view.ty}) add(std::bit_cast<uint64_t>(v));
    forEachLayer(stage, [&](Stage3D& layer, const Renderer::LayerImage& image) {
        add(uint64_t(layer.visible));
        add(std::bit_cast<uint64_t>(layer.x));
        add(std::bit_cast<uint64_t>(layer.y));
        add(uint64_t(image.texture) << 32 ^ image.version);
    });
    // Planes go in the slot's order, unsorted, so a change in that order changes the digest.
    for (const Renderer::VideoPlane& p : videoPlanes(stage)) {
        add(p.version);
        add(uint64_t(uint32_t(p.depth)));
        for (double v :
             {p.viewPort.x, p.viewPort.y, p.viewPort.width, p.viewPort.height, p.panX, p.panY, p.zoomX, p.zoomY})
            add(std::bit_cast<uint64_t>(v));
    }
    return h;
}

}  // namespace nme
