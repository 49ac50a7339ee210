// Fills BitmapData.draw's slot: display objects drawn into bitmaps go through the renderer, on
// the window's context when there is one, else on the offscreen context. Before a run's GPU has
// started, an object that is vector graphics alone is drawn by Cairo straight into the bitmap,
// so turning a drawing into pixels (a document converter, a tool) never starts the GL driver.
#include <cairo.h>

#include <cmath>

#include "kit/display/BitmapData.hpp"
#include "kit/display/Shape.hpp"
#include "kit/display/Sprite.hpp"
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

// The Graphics of a Shape, or of a Sprite without children; null for anything else.
Graphics* vectorOnly(DisplayObject& o) {
    if (!o.filterList().empty() || o.maskLink() || o.scrollBox() || o.scale9Box()) return nullptr;
    if (auto* shape = dynamic_cast<Shape*>(&o)) return shape->get_graphics().get();
    if (auto* sprite = dynamic_cast<Sprite*>(&o); sprite && sprite->children().empty())
        return sprite->get_graphics().get();
    return nullptr;
}

bool drawWithCairo(const BitmapData::DrawRequest& r, DisplayObject& object) {
    if (Renderer::running() || !Renderer::willStart()) return false;
    if ((!r.blendMode.empty() && r.blendMode != "normal") || (r.colorTransform && !r.colorTransform->isIdentity()))
        return false;
    Graphics* graphics = vectorOnly(object);
    if (!graphics) return false;
    CairoCanvas canvas(r.target.surface());
    cairo_t* cr = canvas.cr();
    if (r.clipRect) {
        cairo_rectangle(cr, r.clipRect->x, r.clipRect->y, r.clipRect->width, r.clipRect->height);
        cairo_clip(cr);
    }
    const geom::Affine& m = r.matrix;
    cairo_matrix_t matrix;
    cairo_matrix_init(&matrix, m.a, m.b, m.c, m.d, m.tx, m.ty);
    cairo_transform(cr, &matrix);
    graphics->scene().render(cr, std::hypot(m.a, m.b), std::hypot(m.c, m.d));
    return true;
}

void drawDisplayObject(const BitmapData::DrawRequest& r) {
    auto* object = dynamic_cast<DisplayObject*>(&r.source);
    if (!object) rt::throwError(rt::String("BitmapData.draw: the source is not drawable"));
    if (drawWithCairo(r, *object)) {
        r.target.changed();
        return;
    }
    Renderer* renderer = rendererForDraw();
    const BlendMode mode = blendModeNamed(r.blendMode).value_or(BlendMode::Normal);
    renderer->drawInto(r.target.surface(), *object, r.matrix, r.colorTransform, mode, r.clipRect);
    r.target.changed();
}

[[maybe_unused]] const bool installed = (BitmapData::drawDisplayObjectSlot = drawDisplayObject, true);

}  // namespace

}  // namespace nme
