// Script mode of the renderer: one sprite per element, and the routing of mouse, focus and
// keyboard input to the elements' handlers, with whatever they changed redrawn in place.
#include <cmath>

#include "kit/events/KeyboardEvent.hpp"
#include "kit/events/MouseEvent.hpp"
#include "runtime/core/ArgPolicy.hpp"
#include "runtime/core/Error.hpp"
#include "runtime/core/Function.hpp"
#include "runtime/core/StaticValue.hpp"
#include "runtime/core/Trace.hpp"
#include "svg/document/SVGData.hpp"
#include "svg/dom/SVGEvent.hpp"
#include "svg/element/ClipPath.hpp"
#include "svg/element/FilterElement.hpp"
#include "svg/element/Image.hpp"
#include "svg/element/Mask.hpp"
#include "svg/element/SvgGroup.hpp"
#include "svg/render/FocusManager.hpp"
#include "svg/render/GfxScriptSprite.hpp"
#include "svg/render/SVGRenderer.hpp"
#include "svg/render/Visibility.hpp"

namespace kestrin::svg {

namespace {

using element::DisplayEventElement;

// A renderer's input method as a listener value. It holds the renderer weakly (the sprites it
// sits on belong to the renderer's document), and two of them are equal when they name the same
// method of the same renderer, so a sprite never gets one twice.
class RendererListener : public rt::Function {
public:
    using Method = void (SVGRenderer::*)(nme::MouseEvent&);
    RendererListener(SVGRenderer& renderer, Method method) : rt::Function(1), renderer_(&renderer), method_(method) {}

    rt::Dynamic call(rt::Args args) override {
        auto* event = rt::lenientArg<nme::MouseEvent*>(args, 0);
        auto renderer = renderer_.lock();
        if (event && renderer) ((*renderer).*method_)(*event);
        return {};
    }
    bool sameIdentity(const rt::Function& other) const override {
        auto* o = dynamic_cast<const RendererListener*>(&other);
        return o && o->method_ == method_ && o->renderer_.lock() == renderer_.lock();
    }

private:
    rt::WeakRef<SVGRenderer> renderer_;
    Method method_;
};

rt::Dynamic listener(SVGRenderer& r, RendererListener::Method m) {
    return rt::Dynamic(rt::make<RendererListener>(r, m));
}

GfxScriptSprite& scriptSprite(gfx::Gfx& target) {
    auto* s = dynamic_cast<GfxScriptSprite*>(&target);
    if (!s) rt::throwError("Invalid Cast: a script-mode target must be a GfxScriptSprite");
    return *s;
}

ScriptSprite& spriteOf(rt::Object* object) {
    auto* s = dynamic_cast<ScriptSprite*>(object);
    if (!s) rt::throwError("Invalid Cast: the listener's sprite is not a ScriptSprite");
    return *s;
}

DisplayEventElement* eventElement(const DOMElement* node) {
    return node ? dynamic_cast<DisplayEventElement*>(node->element.get()) : nullptr;
}

double whole(double v) { return std::floor(v + 0.5); }

// Whether a change to the node shows beyond its own sprite: it is a clipPath, mask or filter
// element or lies inside one (what it changes is drawn wherever an element names it), or it
// lies inside a container drawn with a mask or filter (whose picture holds it).
bool changesMore(DOMElement* node) {
    for (DOMElement* n = node; n; n = n->parentNode()) {
        NodeElement* e = n->element.get();
        if (dynamic_cast<element::ClipPath*>(e) || dynamic_cast<element::Mask*>(e) ||
            dynamic_cast<element::FilterElement*>(e))
            return true;
        auto* display = n != node ? dynamic_cast<element::DisplayElement*>(e) : nullptr;
        if (display && (!render::noEffect(styleText(display->styles, "mask")) ||
                        !render::noEffect(styleText(display->styles, "filter"))))
            return true;
    }
    return false;
}

// The script target of the node's parent; null for the root, or a parent never drawn in script
// mode.
GfxScriptSprite* parentScriptTarget(DOMElement* node) {
    DOMElement* parentNode = node ? node->parentNode() : nullptr;
    auto* parent = parentNode ? dynamic_cast<element::DisplayElement*>(parentNode->element.get()) : nullptr;
    return parent ? dynamic_cast<GfxScriptSprite*>(parent->iteratedWith.get()) : nullptr;
}

rt::String lower(const rt::String& text) {
    std::string s(text.view());
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return rt::String(s);
}

rt::String styleText(const rt::StringMap& styles, const char* name) {
    const rt::Dynamic v = styles.get(name);
    return v.isNull() ? rt::String() : rt::toString(v);
}

}  // namespace

// ---- the walk's script-mode pieces ----

rt::Ref<gfx::Gfx> SVGRenderer::scriptTarget(gfx::Gfx& parent, DisplayElement& element) {
    if (auto* earlier = dynamic_cast<GfxScriptSprite*>(element.iteratedWith.get())) {
        earlier->clearSpriteGraphics();
        return rt::Ref<gfx::Gfx>(earlier);
    }
    auto& up = scriptSprite(parent);
    auto made = rt::make<GfxScriptSprite>(element);
    up.getSprite()->addChild(made->getSprite());
    return made;
}

void SVGRenderer::placeSvgSprite(gfx::Gfx& target, SvgGroup& svg) {
    auto s = scriptSprite(target).getSprite();
    double sx = getContentScaleX(), sy = getContentScaleY();
    const double ox = svg.viewBox ? svg.viewBox->x * svg.xAspectRatio : 0;
    const double oy = svg.viewBox ? svg.viewBox->y * svg.yAspectRatio : 0;
    nme::geom::Affine m = mMatrix ? mMatrix->affine() : nme::geom::Affine{};
    DisplayElement* parent = svg.parentDisplay();
    double x, y;
    if (parent) {
        m = parent->matrixTransform->affine().followedBy(m);
        sx *= m.a;
        sy *= m.d;
        x = (svg.x - ox) * sx;
        y = (svg.y - oy) * sy;
    } else {
        x = -(sx * ox);
        y = -(sy * oy);
    }
    const rt::String overflow = svg.styles ? styleText(*svg.styles, "overflow") : rt::String();
    if (overflow.isNull() || (overflow.view() != "visible" && overflow.view() != "auto")) {
        x += m.tx + ox * sx;
        y += m.ty + oy * sy;
        s->set_scrollRect(
            rt::make<nme::Rectangle>(ox * sx + m.tx, oy * sy + m.ty, svg.getWidth() * sx, svg.getHeight() * sy));
    }
    s->set_x(whole(x));
    s->set_y(whole(y));
}

void SVGRenderer::placeUseSprite(gfx::Gfx& target, double x, double y) {
    auto s = scriptSprite(target).getSprite();
    s->set_x(whole(x));
    s->set_y(whole(y));
}

void SVGRenderer::clearSpriteGraphics(gfx::Gfx& target) { scriptSprite(target).clearSpriteGraphics(); }

bool SVGRenderer::iterateSpriteVisible(gfx::Gfx& target, DisplayElement& element, bool container) {
    auto s = scriptSprite(target).getSprite();
    bool hidden = render::hiddenByStyle(element, container);
    s->set_visible(!hidden);
    if (hidden && !container) s->get_graphics()->clear();
    return !hidden;
}

// ---- entry points ----

rt::Ref<nme::Sprite> SVGRenderer::renderScript(const nme::Matrix* matrix, const Filter& filter,
                                               const rt::Ref<nme::Rectangle>& scaleRect, bool cacheAsBitmap) {
    auto* root = mRoot ? dynamic_cast<SvgGroup*>(mRoot->element.get()) : nullptr;
    if (!root) rt::throwError("SVGRenderer.renderScript: the document has no root svg element");
    rt::Ref<gfx::Gfx> target = root->iteratedWith;
    if (!dynamic_cast<GfxScriptSprite*>(target.get())) target = rt::make<GfxScriptSprite>(*root);
    auto s = scriptSprite(*target).getSprite();
    s->set_cacheAsBitmap(cacheAsBitmap);
    // The root's own graphics hold only what this walk draws there (a mask's or filter's
    // picture) and the fill below.
    s->get_graphics()->clear();
    mMatrix = matrix ? matrix->clone() : rt::make<nme::Matrix>();
    mScaleRect = scaleRect;
    mFilter = filter;
    mGroupPath = rt::make<rt::Array>();
    mIgnoreDot = filter.isNull();
    isScript = true;
    hearImages();
    Walk walk;
    auto& rootTarget = scriptSprite(*target);
    const int layers = openSpriteLayers(walk, rootTarget, *root);
    if (!drawEffects(walk, *target, *root, true)) iterateSvgGroup(walk, *target, *root, true);
    closeSpriteLayers(walk, rootTarget, *root, layers);
    minWidth = s->get_width();
    minHeight = s->get_height();
    // An invisible fill over the document's current size takes the mouse everywhere on it.
    auto g = s->get_graphics();
    g->beginFill(0, 0);
    g->drawRect(0, 0, mSvg->width, mSvg->height);
    g->endFill();
    return s;
}

void SVGRenderer::reRenderScript() {
    rt::Ref<nme::Matrix> matrix = mMatrix;
    renderScript(matrix.get(), mFilter, mScaleRect, false);
}

void SVGRenderer::iterateEvents(gfx::Gfx& target, DisplayEventElement& element) {
    Walk walk;  // outside a walk: a script walk when the renderer is in script mode
    iterateEvents(walk, target, element);
}

void SVGRenderer::iterateEvents(Walk& walk, gfx::Gfx& target, DisplayEventElement& element) {
    if (!scriptWalk(walk)) return;
    auto s = scriptSprite(target).getSprite();
    auto wire = [&](const char* type, bool wanted, RendererListener::Method m) {
        if (wanted) s->setEvent(rt::String(type), listener(*this, m));
        else s->removeEvent(rt::String(type), listener(*this, m));
    };
    wire("mouseUp", element.hasEvent("click") || element.hasEvent("mouseup"), &SVGRenderer::mouseUpEvent);
    wire("mouseDown", element.hasEvent("mousedown"), &SVGRenderer::mouseDownEvent);
    const bool focusable = element.isFocusable();
    if (focusable)
        if (auto* fm = dynamic_cast<FocusManager*>(mSvg->getFocusManager())) fm->set(&scriptSprite(target));
    wire("mouseDown", focusable, &SVGRenderer::setFocusFromMouseEvent);
    wire("mouseMove", element.hasEvent("mousemove"), &SVGRenderer::mouseMoveEvent);
    wire("mouseWheel", element.hasEvent("mousewheel"), &SVGRenderer::mouseWheelEvent);
}

// ---- mouse ----

void SVGRenderer::mouseEvent(nme::MouseEvent& event, const rt::Dynamic& handler) {
    rt::Ref<DOMElement> current = spriteOf(event.currentTarget.get()).get_dom();
    element::PointerFields f;
    f.type = lower(event.type);
    auto* targetSprite = dynamic_cast<ScriptSprite*>(event.target.get());
    f.target = targetSprite ? rt::Dynamic(targetSprite->get_dom()) : rt::Dynamic(event.target);
    f.currentTarget = rt::Dynamic(current);
    f.bubbles = event.bubbles;
    f.cancelable = event.cancelable;
    f.localX = event.localX;
    f.localY = event.localY;
    f.stageX = event.stageX;
    f.stageY = event.stageY;
    f.altKey = event.altKey;
    f.ctrlKey = event.ctrlKey;
    f.shiftKey = event.shiftKey;
    f.delta = event.delta;
    auto record = element::pointerEvent(f);
    if (auto* e = eventElement(current.get())) {
        const rt::Dynamic args[] = {rt::Dynamic(rt::Ref<DisplayEventElement>(e)), rt::Dynamic(record)};
        rt::callFunction(handler, rt::Args(args));
    }
    refreshDOM();
}

namespace {

// The handler of a routed mouse event: the element runs its handlers for each name in turn,
// with the same record.
rt::Dynamic running(std::initializer_list<const char*> names) {
    std::vector<rt::String> list(names.begin(), names.end());
    return rt::Dynamic(rt::makeFunction(2, [list](rt::Args a) -> rt::Dynamic {
        auto* e = rt::lenientArg<DisplayEventElement*>(a, 0);
        rt::Ref<rt::Anon> record = rt::lenientArg<rt::Ref<rt::Anon>>(a, 1);
        if (e)
            for (const auto& name : list) e->execEvent(name, record);
        return {};
    }));
}

}  // namespace

void SVGRenderer::mouseDownEvent(nme::MouseEvent& event) { mouseEvent(event, running({"mousedown"})); }
void SVGRenderer::mouseUpEvent(nme::MouseEvent& event) { mouseEvent(event, running({"mouseup", "click"})); }
void SVGRenderer::mouseMoveEvent(nme::MouseEvent& event) { mouseEvent(event, running({"mousemove"})); }
void SVGRenderer::mouseWheelEvent(nme::MouseEvent& event) { mouseEvent(event, running({"mousewheel"})); }

// ---- focus ----

void SVGRenderer::setFocusFromMouseEvent(nme::MouseEvent& event) {
    rt::Ref<DOMElement> current = spriteOf(event.currentTarget.get()).get_dom();
    auto* target = dynamic_cast<ScriptSprite*>(event.target.get());
    auto* fm = dynamic_cast<FocusManager*>(mSvg->getFocusManager());
    if (!target || !fm) return;
    fm->activeDOMElementMouseTarget = target->get_dom();
    if (fm->get_activeDOMElement() == current) return;
    fm->set_activeDOMElement(current);
    setFocusEvent(current.get());
}

void SVGRenderer::setFocusEvent(DOMElement* node) {
    if (!node) return;
    rt::Ref<DOMElement> keep(node);
    if (auto* e = eventElement(node)) {
        if (e->hasEvent("focus")) e->execEvent("focus", element::focusEvent("focus", rt::Dynamic(keep)));
        if (e->hasEvent("focusin")) e->execEvent("focusin", element::focusEvent("focusin", rt::Dynamic(keep)));
    }
    refreshDOM();
}

void SVGRenderer::globalMouseDown(nme::MouseEvent& event) {
    auto* fm = dynamic_cast<FocusManager*>(mSvg->getFocusManager());
    if (!fm) return;
    if (event.target != event.currentTarget) {
        auto* target = dynamic_cast<ScriptSprite*>(event.target.get());
        if (!target) return;
        if (target->get_dom() == fm->activeDOMElementMouseTarget) return;
    }
    fm->set_activeDOMElement(nullptr);
    fm->activeDOMElementMouseTarget = nullptr;
}

// ---- keys ----

namespace {

// A key goes to the focused node, then to the root, which hears every key with `target` naming
// the focused node (the root itself when nothing has the focus).
void routeKey(SVGRenderer& r, nme::KeyboardEvent& event, const char* name) {
    auto* fm = dynamic_cast<FocusManager*>(r.mSvg->getFocusManager());
    rt::Ref<DOMElement> active = fm ? fm->get_activeDOMElement() : nullptr;
    if (auto* e = eventElement(active.get())) r.triggerKeyEvent(event, rt::Dynamic(active), active.get(), name, *e);
    if (auto* root = eventElement(r.mRoot.get()); root && root->hasEvent(name))
        r.triggerKeyEvent(event, rt::Dynamic(active ? active : r.mRoot), r.mRoot.get(), name, *root);
}

}  // namespace

void SVGRenderer::globalKeyboardDownEvent(nme::KeyboardEvent& event) {
    routeKey(*this, event, "keydown");
    auto* fm = dynamic_cast<FocusManager*>(mSvg->getFocusManager());
    if (event.keyCode != 9 || !fm) return;
    rt::Ref<DOMElement> old = fm->get_activeDOMElement();
    if (event.shiftKey) fm->previousFocus();
    else fm->nextFocus();
    if (fm->get_activeDOMElement() != old) setFocusEvent(fm->get_activeDOMElement().get());
}

void SVGRenderer::globalKeyboardUpEvent(nme::KeyboardEvent& event) { routeKey(*this, event, "keyup"); }

void SVGRenderer::triggerKeyEvent(nme::KeyboardEvent& event, const rt::Dynamic& target, DOMElement* currentTarget,
                                  const rt::String& name, DisplayEventElement& element) {
    if (!element.hasEvent(name)) return;
    rt::Ref<DisplayEventElement> keep(&element);
    element::KeyFields f;
    f.type = name;
    f.target = target;
    f.currentTarget = rt::Dynamic(rt::Ref<DOMElement>(currentTarget));
    f.keyCode = event.keyCode;
    f.charCode = event.charCode;
    f.altKey = event.altKey;
    f.ctrlKey = event.ctrlKey;
    f.shiftKey = event.shiftKey;
    element.execEvent(name, element::keyEvent(f));
    refreshDOM();
}

// ---- redraw after input ----

void SVGRenderer::refreshDOM() {
    rt::Ref<SVGRenderer> self(this);
    bool clipChanged = false;
    mSvg->reloadChangedDOMElements([self, &clipChanged](DisplayElement& changed, bool reloaded) {
        auto* node = changed.get_dom();
        if (changesMore(node)) {
            clipChanged = true;  // what it clips is not known from here
            return;
        }
        rt::Ref<gfx::Gfx> parentTarget(parentScriptTarget(node));
        if (!parentTarget) return;  // the root, or a parent never drawn in script mode
        // A walk of its own for each: ids may have moved, and clip-path values are looked up afresh.
        self->iterateDisplayElement(*parentTarget, changed, reloaded);
    });
    if (clipChanged) redrawScriptDocument();
}

// What shows beyond one sprite (a changed clip, a filter's picture) redraws the document: its
// sprites are kept, so handlers and focus stay, and so does the root's caching.
void SVGRenderer::redrawScriptDocument() {
    auto* root = mRoot ? dynamic_cast<SvgGroup*>(mRoot->element.get()) : nullptr;
    auto* rootTarget = root ? dynamic_cast<GfxScriptSprite*>(root->iteratedWith.get()) : nullptr;
    rt::Ref<nme::Matrix> matrix = mMatrix;
    renderScript(matrix.get(), mFilter, mScaleRect, rootTarget && rootTarget->getSprite()->get_cacheAsBitmap());
}

// ---- pictures arriving after the render ----

void SVGRenderer::hearImages() {
    if (mHearsImages) return;
    mHearsImages = true;
    rt::WeakRef<SVGRenderer> weak(this);
    mSvg->addEventListener(
        rt::staticValue(SVGData::IMAGE_READY_EVENT), rt::Dynamic(rt::makeFunction(1, [weak](rt::Args a) {
            auto* event = rt::lenientArg<SVGEvent*>(a, 0);
            auto* image = event ? event->svgTarget.as<Image>() : nullptr;
            rt::Ref<SVGRenderer> self = weak.lock();
            if (!self || !image) return rt::Dynamic();
            try {
                self->imageArrived(*image);
            } catch (const rt::Thrown& e) {
                rt::trace(rt::Dynamic(rt::String("Can't draw the image that arrived: ") + rt::toString(e.value())));
            }
            return rt::Dynamic();
        })));
}

void SVGRenderer::imageArrived(Image& image) {
    if (!isScript) return;  // a plain render draws it the next time
    rt::Ref<Image> keep(&image);
    DOMElement* node = image.get_dom();
    if (!node || node->element.get() != &image) return;  // reloaded meanwhile: the new one comes too
    // An image of its own sprite is drawn again there; one drawn elsewhere (a filter's picture,
    // an image an effect or clip shows) redraws the document.
    rt::Ref<gfx::Gfx> parentTarget(parentScriptTarget(node));
    if (parentTarget && dynamic_cast<GfxScriptSprite*>(image.iteratedWith.get()) && !changesMore(node))
        iterateDisplayElement(*parentTarget, image, false);
    else redrawScriptDocument();
}

}  // namespace kestrin::svg
