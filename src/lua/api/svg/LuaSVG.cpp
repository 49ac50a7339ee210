// Lib.SVG: SVG documents for scripts. `Lib.SVG.new(text, folder)` parses a document (format.SVG;
// relative image references are read from the folder when one is given; its
// `data` is the document, `render(graphics, x, y, w, h)` draws it); `Lib.SVG.Renderer.new(data)`
// makes a renderer over a document (renderBitmap, getExtent, ...); `Lib.SVG.GfxBytes` is the
// drawing-command byte stream a renderer's toBytes makes, whose fromString reads back the text
// that tostring gives.
#include "lua/api/ApiRegistration.hpp"
#include "lua/api/Declaration.hpp"
#include "svg/gfx/GfxBytes.hpp"
#include "svg/render/SVG.hpp"
#include "svg/render/SVGRenderer.hpp"

namespace kestrin::lua {

namespace {
rt::Ref<rt::Anon> svgDeclaration() {
    rt::Ref<rt::Anon> table = api::constructing("format.SVG", 2);
    table->set("Renderer", api::constructing("format.svg.SVGRenderer", 1));
    table->set("GfxBytes", api::constructing("format.gfx.GfxBytes", 1));
    return table;
}
}  // namespace

KESTRIN_SHARED_API_TABLE("SVG", [] { return rt::Dynamic(svgDeclaration()); });

}  // namespace kestrin::lua
