/*
 * Implements the SVG-faced button. Setters change one field and then redraw the background,
 * re-render the shown face, or both. The constructor's click listener flips `toggle` in toggle
 * mode. `setFace` swaps a face's sprite for one built from new text. `renderSVG` shows the face
 * that `toggledOn` picks, hides the other and re-centres both. `preventDraving` holds off drawing,
 * during construction and for good once `destroy` has run.
 */
#include "ui/button/Button.hpp"

#include <cmath>

#include "kit/display/Graphics.hpp"
#include "runtime/core/Function.hpp"
#include "runtime/text/Template.hpp"

namespace kestrin::ui {

namespace {

// NaN never equals itself, so a NaN always counts as a change.
bool same(double a, double b) { return a == b; }

}  // namespace

// The setters below would each draw. `preventDraving` holds them off so the defaults are stored,
// and one `draw` at the end paints them.
Button::Button(const rt::Dynamic& context) : nme::Sprite("Button") {
    buttonMode = true;
    mouseChildren = false;
    preventDraving = true;
    set_borderThick(2);
    set_borderColor(0);
    set_backgroundAlpha(0);
    preventDraving = false;
    svgTemplateContext = context;
    // The listener holds only a weak reference, so it does not keep the button alive, and after
    // the button is gone a click does nothing.
    rt::WeakRef<Button> weak(this);
    nme::listen(*this, rt::String("click"), [weak](nme::Event&) {
        auto self = weak.lock();
        if (!self || !self->toggleMode) return;
        self->toggle = !self->toggle;
        self->renderSVG();
        self->draw();
    });
    draw();
}

Button::~Button() = default;

double Button::resize(double& side, double v) {
    // Because of `same`, setting NaN always re-renders, even when the side is already NaN.
    if (same(v, side)) return v;
    side = v;
    renderSVG();
    draw();
    return v;
}

double Button::set_width(double v) { return resize(_width, v); }
double Button::set_height(double v) { return resize(_height, v); }

bool Button::set_toggle(bool v) {
    if (v == toggle) return v;
    toggle = v;
    renderSVG();
    draw();
    return v;
}

int Button::set_borderColor(int v) {
    if (v != borderColor) {
        borderColor = v;
        draw();
    }
    return v;
}

double Button::set_borderThick(double v) {
    if (!same(v, borderThick)) {
        borderThick = v;
        draw();
    }
    return v;
}

double Button::set_backgroundAlpha(double v) {
    if (!same(v, backgroundAlpha)) {
        backgroundAlpha = v;
        draw();
    }
    return v;
}

// Clears the graphics and redraws the whole background on each call. The border is drawn only for
// a positive thickness, and the fill is white at `backgroundAlpha` over the nominal size, not the
// faces' bounds.
void Button::draw() {
    if (preventDraving) return;
    auto g = get_graphics();
    g->clear();
    if (borderThick > 0) {
        const rt::Dynamic style[] = {
            rt::Dynamic(borderThick), rt::Dynamic(borderColor),          rt::Dynamic(1.0),
            rt::Dynamic(false),       rt::Dynamic(rt::String("openGL")), rt::Dynamic(rt::String("square"))};
        g->lineStyle(rt::Args(style));
    }
    g->beginFill(0xFFFFFF, backgroundAlpha);
    g->drawRect(0, 0, _width, _height);
    g->endFill();
}

// The side is rounded to the nearest whole pixel. A 60 by 40 button with border 1 gives floor(40 −
// 2 + 0.5) = 38.
int Button::faceSize(double border) const { return int(std::floor(std::min(_width, _height) - 2 * border + 0.5)); }

rt::Ref<rt::Xml> Button::getSVGXML(const rt::String& text) const {
    rt::Template tmpl(text);
    return rt::Xml::parse(tmpl.execute(svgTemplateContext));
}

rt::String Button::set_svg(const rt::String& text) { return setFace(face, text, false); }
rt::String Button::set_svgToggle(const rt::String& text) { return setFace(toggleFace, text, true); }

rt::String Button::setFace(Face& f, const rt::String& text, bool shownWhenToggled) {
    // Same text as before, or null again, returns early without rebuilding the face.
    if (text.isNull() ? f.text.isNull() : (!f.text.isNull() && f.text.view() == text.view())) return text;
    f.text = text;
    if (f.sprite) {
        // The old sprite is removed only while this button is still its parent.
        if (f.sprite->parentLink() == this) removeChild(f.sprite);
        f.sprite = nullptr;
    }
    if (text.isNull()) {
        dropFace(f);
    } else {
        try {
            buildFace(f, text);
        } catch (...) {
            // No half-built face stays behind: a later resize or toggle finds nothing to lay out.
            dropFace(f);
            // After `dropFace`, the sprite is cleared and the background redrawn before the error
            // goes on to the caller.
            f.sprite = nullptr;
            draw();
            throw;
        }
        // A face shows only when its role matches the toggle state. The `svgToggle` face shows
        // while toggled on, and the `svg` face shows otherwise.
        f.sprite->set_visible(shownWhenToggled == toggledOn());
        centerSvg();
        addChild(f.sprite);
    }
    draw();
    return text;
}

void Button::centerSvg() {
    for (Face* f : {&face, &toggleFace}) {
        if (!f->sprite) continue;
        f->sprite->set_x((_width - f->minWidth) * 0.5);
        f->sprite->set_y((_height - f->minHeight) * 0.5);
    }
}

// Uses `toggledOn`, so outside toggle mode the `svg` face shows whatever `toggle` holds.
void Button::renderSVG() {
    Face& shown = toggledOn() ? toggleFace : face;
    Face& hidden = toggledOn() ? face : toggleFace;
    if (hidden.sprite) hidden.sprite->set_visible(false);
    relayout(shown);
    centerSvg();
}

// `preventDraving` is never reset here, so setters called after `destroy` change fields without
// drawing. The two null texts at the end drop both faces.
void Button::destroy() {
    preventDraving = true;
    get_graphics()->clear();
    removeAllEvents(true, rt::Dynamic());
    if (auto* p = parentLink()) p->removeChild(rt::Ref<nme::DisplayObject>(this));
    set_svg(rt::String());
    set_svgToggle(rt::String());
}

}  // namespace kestrin::ui
