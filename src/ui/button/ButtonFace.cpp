// Stand-in until the SVG document and renderer land: a face cannot be built yet.
#include "runtime/core/Error.hpp"
#include "ui/button/Button.hpp"

namespace kestrin::ui {

void Button::dropFace(Face& f) {
    f.renderer = nullptr;
    f.data = nullptr;
}

void Button::buildFace(Face&, const rt::String&) { rt::throwError("SVG faces are not available yet"); }

void Button::relayout(Face& f) {
    if (f.sprite) f.sprite->set_visible(true);
}

}  // namespace kestrin::ui
