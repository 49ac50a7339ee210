// Script mode of the renderer: one sprite per element and the routing of mouse, focus and
// keyboard input to the elements' handlers.
//
// Stand-ins until script sprites land: every member fails with a clear error, and the plain
// walk never reaches them (scriptWalk() is false while isScript is).
#include "runtime/core/Error.hpp"
#include "svg/render/SVGRenderer.hpp"

namespace kestrin::svg {

namespace {
[[noreturn]] void notBuilt(const char* what) {
    rt::throwError(rt::String("SVGRenderer.") + what + ": script mode is not built");
}
}  // namespace

rt::Ref<nme::Sprite> SVGRenderer::renderScript(const nme::Matrix*, const Filter&, const rt::Ref<nme::Rectangle>&, bool) {
    notBuilt("renderScript");
}
void SVGRenderer::reRenderScript() { notBuilt("reRenderScript"); }
bool SVGRenderer::iterateSpriteVisible(gfx::Gfx&, DisplayElement&, bool) { notBuilt("iterateSpriteVisible"); }
void SVGRenderer::iterateEvents(gfx::Gfx&, DisplayEventElement&) { notBuilt("iterateEvents"); }
void SVGRenderer::mouseEvent(nme::MouseEvent&, const rt::Dynamic&) { notBuilt("mouseEvent"); }
void SVGRenderer::mouseDownEvent(nme::MouseEvent&) { notBuilt("mouseDownEvent"); }
void SVGRenderer::mouseUpEvent(nme::MouseEvent&) { notBuilt("mouseUpEvent"); }
void SVGRenderer::mouseMoveEvent(nme::MouseEvent&) { notBuilt("mouseMoveEvent"); }
void SVGRenderer::mouseWheelEvent(nme::MouseEvent&) { notBuilt("mouseWheelEvent"); }
void SVGRenderer::setFocusFromMouseEvent(nme::MouseEvent&) { notBuilt("setFocusFromMouseEvent"); }
void SVGRenderer::setFocusEvent(DOMElement*) { notBuilt("setFocusEvent"); }
void SVGRenderer::refreshDOM() { notBuilt("refreshDOM"); }
void SVGRenderer::globalMouseDown(nme::MouseEvent&) { notBuilt("globalMouseDown"); }
void SVGRenderer::globalKeyboardDownEvent(nme::KeyboardEvent&) { notBuilt("globalKeyboardDownEvent"); }
void SVGRenderer::globalKeyboardUpEvent(nme::KeyboardEvent&) { notBuilt("globalKeyboardUpEvent"); }
void SVGRenderer::triggerKeyEvent(nme::KeyboardEvent&, const rt::Dynamic&, DOMElement*, const rt::String&,
                                  DisplayEventElement&) {
    notBuilt("triggerKeyEvent");
}
rt::Ref<gfx::Gfx> SVGRenderer::scriptTarget(gfx::Gfx&, DisplayElement&) { notBuilt("scriptTarget"); }
void SVGRenderer::placeSvgSprite(gfx::Gfx&, SvgGroup&) { notBuilt("placeSvgSprite"); }
void SVGRenderer::placeUseSprite(gfx::Gfx&, double, double) { notBuilt("placeUseSprite"); }
void SVGRenderer::clearSpriteGraphics(gfx::Gfx&) { notBuilt("clearSpriteGraphics"); }

}  // namespace kestrin::svg
