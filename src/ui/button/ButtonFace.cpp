// The SVG side of a button face: its document, its renderer and the rendered sprite.
#include "lua/LuaJIT.hpp"
#include "svg/document/SVGData.hpp"
#include "svg/render/SVGRenderer.hpp"
#include "ui/button/Button.hpp"

namespace kestrin::ui {

// Ends the Lua state of the face's document, when it has one, before the document and renderer are
// released; the sprite and minimum sizes are left as they were.
void Button::dropFace(Face& f) {
    if (f.data)
        if (auto* lua = f.data->getLua()) lua->terminate();
    f.renderer = nullptr;
    f.data = nullptr;
}

void Button::buildFace(Face& f, const rt::String& text) {
    // The old face goes first, so its Lua state is ended before a new document takes its place.
    dropFace(f);
    auto data = rt::make<svg::SVGData>();
    // Both sides come from the border, so the document is parsed at a square size.
    const int s = faceSize(f.border);
    auto xml = getSVGXML(text);
    data->parse(xml, false, s, s);
    auto renderer = rt::make<svg::SVGRenderer>(data);
    auto scale = rt::make<nme::Rectangle>(0, 0, data->width, data->height);
    auto sprite = renderer->renderScript(nullptr, rt::Dynamic(), scale, true);
    f.data = data;
    f.renderer = renderer;
    f.sprite = sprite;
    f.minWidth = renderer->minWidth;
    f.minHeight = renderer->minHeight;
}

void Button::relayout(Face& f) {
    // The sprite is shown even when there is no document or renderer to redo.
    if (f.sprite) f.sprite->set_visible(true);
    if (!f.data || !f.renderer) return;
    const int s = faceSize(f.border);
    f.data->reSize(s, s);
    f.renderer->reRenderScript();
}

}  // namespace kestrin::ui
