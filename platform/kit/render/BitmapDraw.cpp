// Fills BitmapData.draw's slot: display objects drawn into bitmaps go through the renderer, on
// the window's context when there is one, else on the offscreen context.
#include "kit/display/BitmapData.hpp"
#include "kit/render/OffscreenContext.hpp"
#include "kit/render/Renderer.hpp"
#include "runtime/core/Error.hpp"

namespace nme {

namespace {

Renderer* rendererForDraw() {
    if (Renderer* r = Renderer::current()) return r;
    static std::unique_ptr<Renderer> own;
    if (!OffscreenContext::shared()) rt::throwError(rt::String("BitmapData.draw: no OpenGL context"));
    if (!own) own = std::make_unique<Renderer>();
    return own.get();
}

void drawDisplayObject(const BitmapData::DrawRequest& r) {
    auto* object = dynamic_cast<DisplayObject*>(&r.source);
    if (!object) rt::throwError(rt::String("BitmapData.draw: the source is not drawable"));
    Renderer* renderer = rendererForDraw();
    renderer->drawInto(r.target.surface(), *object, r.matrix, r.colorTransform, rt::String(r.blendMode), r.clipRect);
    r.target.changed();
}

[[maybe_unused]] const bool installed = (BitmapData::drawDisplayObjectSlot = drawDisplayObject, true);

}  // namespace

}  // namespace nme
