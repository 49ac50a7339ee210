#include "svg/render/SVGRenderer.hpp"

#include <algorithm>
#include <cmath>

#include "kit/raster/ImageCodec.hpp"
#include "kit/text/TextField.hpp"
#include "lua/LuaJIT.hpp"
#include "runtime/core/ArgPolicy.hpp"
#include "runtime/core/Class.hpp"
#include "runtime/core/Error.hpp"
#include "runtime/core/Trace.hpp"
#include "svg/NestingLevel.hpp"
#include "svg/TextNumbers.hpp"
#include "svg/document/SVGData.hpp"
#include "svg/element/ClipPath.hpp"
#include "svg/element/FilterElement.hpp"
#include "svg/element/Grad.hpp"
#include "svg/element/Group.hpp"
#include "svg/element/Image.hpp"
#include "svg/element/Marker.hpp"
#include "svg/element/Mask.hpp"
#include "svg/element/PathBase.hpp"
#include "svg/element/SvgGroup.hpp"
#include "svg/element/Text.hpp"
#include "svg/element/Use.hpp"
#include "svg/gfx/Gfx2Code.hpp"
#include "svg/gfx/GfxBytes.hpp"
#include "svg/gfx/GfxExtent.hpp"
#include "svg/gfx/GfxGraphics.hpp"
#include "svg/gfx/GfxPath.hpp"
#include "svg/gfx/GfxTextFinder.hpp"
#include "svg/gfx/Image.hpp"
#include "svg/gfx/LineStyle.hpp"
#include "svg/gfx/PatternFill.hpp"
#include "svg/render/Conditions.hpp"
#include "svg/render/ContextPaint.hpp"
#include "svg/render/GfxScriptSprite.hpp"
#include "svg/render/LineMerge.hpp"
#include "svg/render/PaintOrder.hpp"
#include "svg/render/RasterDraw.hpp"
#include "svg/render/ShapeBounds.hpp"
#include "svg/render/TextStroke.hpp"
#include "svg/render/Visibility.hpp"

namespace kestrin::svg {

using nme::geom::Affine;

namespace {

// The plain entry points walk without script sprites, also on a renderer that has rendered in
// script mode before.
render::WalkContext plainWalk() {
    render::WalkContext walk;
    walk.plain = true;
    return walk;
}

// A walk of its own for a visit called from outside any walk.
render::WalkContext& ownWalk(render::WalkContext&& walk = {}) { return walk; }

rt::Ref<nme::Matrix> copyOrIdentity(const nme::Matrix* m) { return m ? m->clone() : rt::make<nme::Matrix>(); }

rt::Dynamic idValue(const rt::String& id) { return id.isNull() ? rt::Dynamic() : rt::Dynamic(id); }

rt::String domId(const element::Element& e) {
    DOMElement* dom = e.get_dom();
    return dom ? dom->id : rt::String();
}

// Whole pixels from a size that may be negative or not a number.
int pixels(double v) { return std::isfinite(v) && v > 0 ? int(std::min(v, 1e9)) : 0; }

// A filter over the group path alone.
rt::Dynamic groupFilter(std::function<bool(const rt::Dynamic& id, const rt::Array& groups)> test) {
    return rt::Dynamic(rt::makeFunction(2, [test = std::move(test)](rt::Args a) -> rt::Dynamic {
        const rt::Ref<rt::Array> groups = rt::lenientArg<rt::Ref<rt::Array>>(a, 1);
        if (!groups) return rt::Dynamic(false);
        return rt::Dynamic(test(rt::arg(a, 0), *groups));
    }));
}

bool secondGroupIs(const rt::Array& groups, const char* id) {
    rt::Dynamic second = groups.get(1);
    return groups.length() >= 2 && second.isString() && second.rawString() == id;
}

}  // namespace

SVGRenderer::SVGRenderer(rt::Ref<SVGData> svgData) {
    if (!svgData) rt::throwError(rt::String("SVGRenderer: no document"));
    width = svgData->width;
    height = svgData->height;
    mSvg = std::move(svgData);
    mRoot = rt::Ref<DOMElement>(mSvg->getRoot());
}

double SVGRenderer::getContentScaleX() const { return mScaleRect ? mSvg->mOwnerWidth / mScaleRect->width : 1; }
double SVGRenderer::getContentScaleY() const { return mScaleRect ? mSvg->mOwnerHeight / mScaleRect->height : 1; }

bool SVGRenderer::keepsShape(const Affine& m) {
    // A turn and one scale for both axes, mirrored or not.
    const double tolerance = 1e-9 * (std::abs(m.a) + std::abs(m.b) + std::abs(m.c) + std::abs(m.d));
    const bool turned = std::abs(m.a - m.d) <= tolerance && std::abs(m.b + m.c) <= tolerance;
    const bool mirrored = std::abs(m.a + m.d) <= tolerance && std::abs(m.b - m.c) <= tolerance;
    return turned || mirrored;
}

double SVGRenderer::strokeThickness(double strokeWidth, const Affine& m) {
    if (strokeWidth == 0) return 0;
    return strokeWidth * std::sqrt(std::abs(m.determinant()));
}

Affine SVGRenderer::combined(const DisplayElement& element) const {
    return element.matrixTransform->affine().followedBy(mMatrix ? mMatrix->affine() : Affine{});
}

bool SVGRenderer::passes(const rt::String& id) {
    if (mFilter.isNull()) return true;
    const rt::Dynamic args[] = {idValue(id), rt::Dynamic(mGroupPath)};
    rt::Dynamic answer = rt::callFunction(mFilter, rt::Args(args));
    return answer.isBool() && answer.asBool();
}

void SVGRenderer::walkRoot(Walk& walk, gfx::Gfx& target) {
    mGroupPath = rt::makeArray();
    if (!mRoot) return;
    // Keep the root alive through the walk: script handlers may change the document.
    rt::Ref<NodeElement> root = mRoot->element;
    auto* svg = dynamic_cast<SvgGroup*>(root.get());
    if (!svg) return;
    // The root's own clip and opacity apply as any container's.
    if (!scriptWalk(walk)) walk.visible = walkMatrix().mapBox({0, 0, width, height});
    std::optional<int> layers = openLayers(walk, target, *svg);
    if (layers && !drawEffects(walk, target, *svg, true)) iterateSvgGroup(walk, target, *svg, true);
    for (int i = 0; i < layers.value_or(0); ++i) target.endLayer();
}

// ---- entry points ----

void SVGRenderer::render(const rt::Ref<nme::Graphics>& graphics, const nme::Matrix* matrix, const Filter& filter,
                         const rt::Ref<nme::Rectangle>& scaleRect) {
    if (!graphics) rt::throwError(rt::String("SVGRenderer.render: no graphics"));
    Walk walk = plainWalk();
    mMatrix = copyOrIdentity(matrix);
    mScaleRect = scaleRect;
    mFilter = filter;
    mIgnoreDot = filter.isNull();
    gfx::GfxGraphics target(graphics);
    walkRoot(walk, target);
}

rt::Ref<nme::BitmapData> SVGRenderer::renderBitmap(const nme::Rectangle* rect, double scale) {
    Walk walk = plainWalk();
    mMatrix = rt::make<nme::Matrix>(scale, 0, 0, scale, rect ? -rect->x * scale : 0, rect ? -rect->y * scale : 0);
    // Without a rectangle the whole document, at the given scale.
    int w = pixels(std::ceil((rect ? rect->width : width) * scale));
    int h = pixels(std::ceil((rect ? rect->height : height) * scale));
    auto bitmap = rt::make<nme::BitmapData>(w, h, true, 0);
    auto shape = rt::make<nme::Shape>();
    gfx::GfxGraphics target(shape->get_graphics());
    mIgnoreDot = true;
    walkRoot(walk, target);
    render::drawGraphics(*bitmap, *shape->get_graphics(), Affine{});
    return bitmap;
}

rt::Ref<gfx::Gfx> SVGRenderer::iterate(const rt::Ref<gfx::Gfx>& target, const Filter& filter) {
    if (!target) rt::throwError(rt::String("SVGRenderer.iterate: no target"));
    Walk walk = plainWalk();
    mMatrix = rt::make<nme::Matrix>();
    mFilter = filter;
    mIgnoreDot = true;
    target->size(width, height);
    walkRoot(walk, *target);
    target->eof();
    return target;
}

rt::Ref<nme::Rectangle> SVGRenderer::getExtent(const nme::Matrix* matrix, const Filter& filter,
                                               std::optional<bool> ignoreDot) {
    Walk walk = plainWalk();
    mMatrix = copyOrIdentity(matrix);
    mFilter = filter;
    mIgnoreDot = ignoreDot ? *ignoreDot : filter.isNull();
    gfx::GfxExtent target;
    walkRoot(walk, target);
    return target.extent;
}

rt::Ref<nme::Rectangle> SVGRenderer::getMatchingRect(const rt::Ref<rt::EReg>& re) {
    if (!re) return nullptr;
    return getExtent(nullptr, groupFilter([re](const rt::Dynamic&, const rt::Array& groups) {
                         rt::Dynamic second = groups.get(1);
                         return groups.length() >= 2 && second.isString() && re->match(second.rawString());
                     }),
                     false);
}

rt::Ref<SVGRenderer::Text> SVGRenderer::findText(const Filter& filter) {
    Walk walk = plainWalk();
    if (!mMatrix) mMatrix = rt::make<nme::Matrix>();
    mFilter = filter;
    mIgnoreDot = false;
    gfx::GfxTextFinder target;
    walkRoot(walk, target);
    return rt::Ref<Text>(dynamic_cast<Text*>(target.text.get()));
}

void SVGRenderer::renderObject(const rt::Ref<nme::DisplayObject>& object, const rt::Ref<nme::Graphics>& graphics,
                               const nme::Matrix* matrix, const Filter& filter,
                               const rt::Ref<nme::Rectangle>& scaleRect) {
    (void)object;  // the scale-9 guide is measured, not yet applied to the object
    render(graphics, matrix, filter, scaleRect);
    // The measurement is the renderer's own business: the walk state stays that of render, so a
    // later renderBitmap draws what render drew, not the guide group.
    Filter drawn = mFilter;
    bool ignoreDot = mIgnoreDot;
    getExtent(matrix, groupFilter([](const rt::Dynamic&, const rt::Array& groups) {
                  return secondGroupIs(groups, ".scale9");
              }));
    mFilter = drawn;
    mIgnoreDot = ignoreDot;
}

void SVGRenderer::renderSprite(const rt::Ref<nme::Sprite>& sprite, const nme::Matrix* matrix, const Filter& filter,
                               const rt::Ref<nme::Rectangle>& scaleRect) {
    if (!sprite) rt::throwError(rt::String("SVGRenderer.renderSprite: no sprite"));
    renderObject(sprite, sprite->get_graphics(), matrix, filter, scaleRect);
}

rt::Ref<nme::Shape> SVGRenderer::createShape(const nme::Matrix* matrix, const Filter& filter,
                                             const rt::Ref<nme::Rectangle>& scaleRect) {
    auto shape = rt::make<nme::Shape>();
    renderObject(shape, shape->get_graphics(), matrix, filter, scaleRect);
    return shape;
}

rt::Ref<nme::Shape> SVGRenderer::namedShape(const rt::String& id) {
    auto shape = rt::make<nme::Shape>();
    rt::String name = id;
    Filter f(rt::makeFunction(2, [name](rt::Args a) -> rt::Dynamic {
        const rt::Dynamic& given = rt::arg(a, 0);
        return rt::Dynamic(given.isString() && given.rawString() == name);
    }));
    renderObject(shape, shape->get_graphics(), nullptr, f, nullptr);
    return shape;
}

rt::Ref<rt::Array> SVGRenderer::toCode(const rt::Ref<rt::Xml>& xml, const Filter& filter) {
    auto data = rt::make<SVGData>(nullptr, true, nullptr);
    data->parse(xml);
    auto code = rt::make<gfx::Gfx2Code>();
    rt::make<SVGRenderer>(data)->iterate(code, filter);
    return code->commands;
}

rt::Ref<gfx::GfxBytes> SVGRenderer::toBytes(const rt::Ref<rt::Xml>& xml, const Filter& filter) {
    auto data = rt::make<SVGData>(nullptr, true, nullptr);
    data->parse(xml);
    auto bytes = rt::make<gfx::GfxBytes>();
    rt::make<SVGRenderer>(data)->iterate(bytes, filter);
    return bytes;
}

// ---- the walk ----

void SVGRenderer::iterateSvgGroup(gfx::Gfx& target, SvgGroup& svg, bool recurse) {
    iterateSvgGroup(ownWalk(), target, svg, recurse);
}

void SVGRenderer::iterateGroup(gfx::Gfx& target, Group& group, bool recurse) {
    iterateGroup(ownWalk(), target, group, recurse);
}

void SVGRenderer::iterateUse(gfx::Gfx& target, Use& use, bool recurse) { iterateUse(ownWalk(), target, use, recurse); }

void SVGRenderer::iterateDisplayElement(gfx::Gfx& target, DisplayElement& element, bool recurse) {
    iterateDisplayElement(ownWalk(), target, element, recurse);
}

void SVGRenderer::iteratePath(gfx::Gfx& target, PathBase& path) { iteratePath(ownWalk(), target, path); }

void SVGRenderer::iterateText(gfx::Gfx& target, Text& text) { iterateText(ownWalk(), target, text); }

void SVGRenderer::iterateImage(gfx::Gfx& target, Image& image) { iterateImage(ownWalk(), target, image); }

void SVGRenderer::iterateSvgGroup(Walk& walk, gfx::Gfx& target, SvgGroup& svg, bool recurse) {
    rt::String id = domId(svg);
    if (mIgnoreDot && !id.isNull() && id.view().starts_with('.')) return;
    mGroupPath->push(idValue(id));
    if (scriptWalk(walk)) {
        placeSvgSprite(target, svg);
        if (!iterateSpriteVisible(target, svg, true)) {
            mGroupPath->pop();
            return;
        }
    }
    if (recurse) {
        // Script sprites place viewports themselves; a plain walk shifts the content instead.
        rt::Ref<nme::Matrix> outer = mMatrix;
        if (!scriptWalk(walk))
            mMatrix = rt::make<nme::Matrix>(viewportShift(svg).followedBy(outer ? outer->affine() : Affine{}));
        if (scriptWalk(walk) || !drawClipped(walk, target, svg, outer ? outer->affine() : Affine{}))
            iterateChildren(walk, target, svg);
        mMatrix = outer;
    }
    mGroupPath->pop();
    if (scriptWalk(walk)) iterateEvents(walk, target, svg);
}

namespace {

// How far a viewport's content reaches on the target: its geometry, and past it the widest
// stroke's half-width, as far as a square cap or a miter takes it.
class ContentReach : public gfx::GfxExtent {
public:
    bool geometryOnly() override { return false; }
    void lineStyle(const gfx::LineStyle& style) override { widen(style); }
    void lineBitmapStyle(const gfx::LineStyle& style, const gfx::BitmapFill&) override { widen(style); }
    void lineGradientStyle(const gfx::LineStyle& style, const gfx::Gradient&) override { widen(style); }

    double margin = 0;

private:
    void widen(const gfx::LineStyle& style) {
        const double reach = style.jointStyle == gfx::joint::MITER ? std::max(style.miterLimit, M_SQRT2) : M_SQRT2;
        if (std::isfinite(style.thickness)) margin = std::max(margin, style.thickness * 0.5 * reach);
    }
};

}  // namespace

bool SVGRenderer::drawClipped(Walk& walk, gfx::Gfx& target, SvgGroup& svg, const Affine& outer) {
    DisplayElement* parent = svg.parentDisplay();
    if (!parent || !dynamic_cast<gfx::GfxGraphics*>(&target)) return false;
    const rt::String overflow = styleText(svg.styles, "overflow");
    if (overflow == "visible" || overflow == "auto") return false;
    // The viewport in the parent's user space, and from there on the target.
    Affine parentToTarget = parent->matrixTransform->affine().followedBy(outer);
    nme::geom::Box viewport{svg.x, svg.y, svg.width, svg.height};
    if (viewport.isEmpty()) return true;  // a viewport of no size shows nothing
    nme::geom::Box clip = parentToTarget.mapBox(viewport);

    ContentReach measure;
    iterateChildren(walk, measure, svg);
    if (!measure.extent) return true;
    const nme::Rectangle& e = *measure.extent;
    nme::geom::Box content{e.x - measure.margin, e.y - measure.margin, e.width + 2 * measure.margin,
                           e.height + 2 * measure.margin};
    bool straight = parentToTarget.b == 0 && parentToTarget.c == 0;
    // Content inside the viewport needs no clip.
    if (straight && content.x >= clip.x && content.y >= clip.y && content.right() <= clip.right() &&
        content.bottom() <= clip.bottom())
        return false;

    // Drawn into a bitmap of the viewport and placed: on a straight target pixel for pixel;
    // turned or skewed in the viewport's own frame, at the target's scale.
    Affine pixelToTarget;
    int w, h;
    if (straight) {
        // The clip's edges round to whole pixels.
        double left = std::round(clip.x), top = std::round(clip.y);
        w = int(std::round(clip.right()) - left);
        h = int(std::round(clip.bottom()) - top);
        pixelToTarget = {1, 0, 0, 1, left, top};
    } else {
        double sx = std::hypot(parentToTarget.a, parentToTarget.b), sy = std::hypot(parentToTarget.c, parentToTarget.d);
        w = int(std::ceil(viewport.width * sx));
        h = int(std::ceil(viewport.height * sy));
        pixelToTarget =
            Affine{viewport.width / w, 0, 0, viewport.height / h, viewport.x, viewport.y}.followedBy(parentToTarget);
    }
    if (w <= 0 || h <= 0 || w > nme::Graphics::kMaxRasterSide || h > nme::Graphics::kMaxRasterSide) return false;

    auto bitmap = drawOffscreen(walk, w, h, walkMatrix().followedBy(pixelToTarget.inverse()),
                                [&](gfx::Gfx& offscreen) { iterateChildren(walk, offscreen, svg); });
    layBitmap(target, bitmap, pixelToTarget, !straight);
    return true;
}

void SVGRenderer::layBitmap(gfx::Gfx& target, const rt::Ref<nme::BitmapData>& bitmap, const Affine& pixelToTarget,
                            bool smooth) {
    gfx::BitmapFill fill;
    fill.bitmapData = bitmap;
    fill.matrix = rt::make<nme::Matrix>(pixelToTarget);
    fill.repeat = false;
    fill.smooth = smooth;
    target.beginBitmapFill(fill);
    const double w = bitmap->get_width(), h = bitmap->get_height();
    nme::geom::Vec2 corners[4] = {pixelToTarget.map(0, 0), pixelToTarget.map(w, 0), pixelToTarget.map(w, h),
                                  pixelToTarget.map(0, h)};
    target.moveTo(corners[0].x, corners[0].y);
    for (int i = 1; i <= 4; ++i) target.lineTo(corners[i % 4].x, corners[i % 4].y);
    target.endFill();
}

Affine SVGRenderer::viewportShift(const SvgGroup& svg) const {
    // The viewBox origin, and for a nested viewport its position, in the parent's user space.
    double dx = 0, dy = 0;
    if (svg.viewBox) {
        dx = -svg.viewBox->x * svg.xAspectRatio;
        dy = -svg.viewBox->y * svg.yAspectRatio;
    }
    DisplayElement* parent = svg.parentDisplay();
    if (parent) {
        dx += svg.x;
        dy += svg.y;
    }
    nme::geom::Vec2 shift = parent ? parent->matrixTransform->affine().mapDelta(dx, dy) : nme::geom::Vec2{dx, dy};
    if (!std::isfinite(shift.x) || !std::isfinite(shift.y)) return {};
    return {1, 0, 0, 1, shift.x, shift.y};
}

void SVGRenderer::iterateGroup(Walk& walk, gfx::Gfx& target, Group& group, bool recurse) {
    rt::String id = domId(group);
    if (mIgnoreDot && !id.isNull() && id.view().starts_with('.')) return;
    mGroupPath->push(idValue(id));
    if (scriptWalk(walk) && !iterateSpriteVisible(target, group, true)) {
        mGroupPath->pop();
        return;
    }
    if (recurse) iterateChildren(walk, target, group);
    mGroupPath->pop();
    if (scriptWalk(walk)) iterateEvents(walk, target, group);
}

void SVGRenderer::iterateChildren(Walk& walk, gfx::Gfx& target, DisplayElement& container) {
    DOMElement* dom = container.get_dom();
    if (!dom) return;
    rt::Ref<DOMElement> keep(dom);
    const bool firstOnly = dom->xml && render::isSwitch(*dom->xml);
    for (size_t i = 0; i < dom->childCount(); ++i) {
        rt::Ref<DOMElement> child(dom->childAt(i));
        if (!child || (child->xml && !render::conditionsHold(*child->xml))) continue;
        rt::Ref<NodeElement> e = child->element;
        auto* display = dynamic_cast<DisplayElement*>(e.get());
        if (!display) continue;
        iterateDisplayElement(walk, target, *display, true);
        if (firstOnly) break;
    }
}

void SVGRenderer::iterateUse(Walk& walk, gfx::Gfx& target, Use& use, bool recurse) {
    if (use.href.isNull()) return;
    if (scriptWalk(walk)) {
        Affine m = combined(use);
        if (!iterateSpriteVisible(target, use, true)) return;
        placeUseSprite(target, use.x * m.a * getContentScaleX(), use.y * m.d * getContentScaleY());
    }
    rt::Ref<Group> container = use.container;
    if (!container) return;
    // The copy's elements are redrawn on their own after a change: they find the use's sprite
    // through the container, which has none of its own.
    if (scriptWalk(walk)) container->iteratedWith = rt::Ref<gfx::Gfx>(&target);
    // Script sprites place the copy at the use's x and y; a plain walk shifts the content instead.
    rt::Ref<nme::Matrix> outer = mMatrix;
    if (!scriptWalk(walk) && (use.x != 0 || use.y != 0)) {
        nme::geom::Vec2 shift = use.matrixTransform->affine().mapDelta(use.x, use.y);
        if (std::isfinite(shift.x) && std::isfinite(shift.y))
            mMatrix = rt::make<nme::Matrix>(
                Affine{1, 0, 0, 1, shift.x, shift.y}.followedBy(outer ? outer->affine() : Affine{}));
    }
    iterateGroup(walk, target, *container, recurse);
    mMatrix = outer;
}

void SVGRenderer::iterateDisplayElement(Walk& walk, gfx::Gfx& target, DisplayElement& element, bool recurse) {
    if (walk.nesting >= SVGData::kMaxNesting) {
        traceOnce("SVG elements drawn nested too deeply: the innermost are left out");
        return;
    }
    const NestingLevel nested(walk.nesting);
    // Drawn only through what clips to them or marks with them.
    if (dynamic_cast<element::ClipPath*>(&element) || dynamic_cast<element::Marker*>(&element) ||
        dynamic_cast<element::Mask*>(&element) || dynamic_cast<element::FilterElement*>(&element))
        return;
    if (scriptWalk(walk)) {
        rt::Ref<gfx::Gfx> own = scriptTarget(target, element);
        auto& sprite = static_cast<GfxScriptSprite&>(*own);
        const double opacity = walk.layerOpacity;
        const int layers = openSpriteLayers(walk, sprite, element);
        if (!drawEffects(walk, *own, element, recurse)) drawElement(walk, *own, element, recurse);
        closeSpriteLayers(walk, sprite, element, layers);
        walk.layerOpacity = opacity;
        return;
    }
    bool leaf = dynamic_cast<PathBase*>(&element) || dynamic_cast<Text*>(&element) || dynamic_cast<Image*>(&element);
    if (render::hiddenByStyle(element, !leaf)) return;
    const double opacity = walk.layerOpacity;
    std::optional<int> layers = openLayers(walk, target, element);
    if (layers && !drawEffects(walk, target, element, recurse)) drawElement(walk, target, element, recurse);
    for (int i = 0; i < layers.value_or(0); ++i) target.endLayer();
    walk.layerOpacity = opacity;
}

void SVGRenderer::drawElement(Walk& walk, gfx::Gfx& target, DisplayElement& element, bool recurse) {
    if (auto* svg = dynamic_cast<SvgGroup*>(&element)) iterateSvgGroup(walk, target, *svg, recurse);
    else if (auto* group = dynamic_cast<Group*>(&element)) iterateGroup(walk, target, *group, recurse);
    else if (auto* path = dynamic_cast<PathBase*>(&element)) iteratePath(walk, target, *path);
    else if (auto* text = dynamic_cast<Text*>(&element)) iterateText(walk, target, *text);
    else if (auto* image = dynamic_cast<Image*>(&element)) iterateImage(walk, target, *image);
    else if (auto* use = dynamic_cast<Use*>(&element)) iterateUse(walk, target, *use, recurse);
}

void SVGRenderer::iteratePath(Walk& walk, gfx::Gfx& target, PathBase& path) {
    if (!passes(domId(path))) return;
    if (!path.hasOutline()) return;
    if (scriptWalk(walk) && !iterateSpriteVisible(target, path, false)) return;
    const render::PaintOrder order = render::paintOrderOf(path.styles);
    if (order.markersFirst) drawMarkers(walk, target, path);
    // A stroke painted first lies under the fill: the outline goes twice, each with one paint.
    const bool twice =
        order.strokeFirst && !target.geometryOnly() && path.fill.kind != FillType::FillNone && path.hasStrokePaint();
    if (twice) {
        paintPath(walk, target, path, false, true);
        paintPath(walk, target, path, true, false);
    } else {
        paintPath(walk, target, path, true, true);
    }
    if (!order.markersFirst) drawMarkers(walk, target, path);
    if (scriptWalk(walk)) iterateEvents(walk, target, path);
}

void SVGRenderer::paintPath(Walk& walk, gfx::Gfx& target, PathBase& path, bool withFill, bool withStroke) {
    std::optional<render::ContextPaint> context;
    if (walk.markedPath && walk.markedPath != &path) context.emplace(path, *walk.markedPath);
    paintOwnPath(walk, target, path, withFill, withStroke);
}

void SVGRenderer::paintOwnPath(Walk& walk, gfx::Gfx& target, PathBase& path, bool withFill, bool withStroke) {
    Affine m = combined(path);
    std::optional<nme::geom::Box> rect;
    if (mScaleRect) rect = static_cast<const nme::geom::Box&>(*mScaleRect);
    gfx::RenderContext context(m, rect, mSvg->mOwnerWidth, mSvg->mOwnerHeight);
    if (!target.geometryOnly()) {
        // The pen is at the start before the fill begins.
        path.drawOutline(target, context, 1);
        const double alpha = drawnAlpha(walk, path.alpha);
        const FillType& fill = path.fill;
        switch (withFill ? fill.kind : FillType::FillNone) {
            case FillType::FillGrad:
                if (auto paint = fill.gradient ? placeGradient(*fill.gradient, render::shapeBounds(path), m,
                                                               path.fill_alpha * alpha)
                                               : std::nullopt) {
                    if (paint->gradient) target.beginGradientFill(*paint->gradient);
                    else target.beginFill(paint->color, paint->alpha);
                }
                break;
            case FillType::FillSolid:
                target.beginFill(fill.color, path.fill_alpha * alpha);
                break;
            case FillType::BitmapFill:
                if (fill.pattern && placePattern(*fill.pattern, path, m, path.fill_alpha * alpha))
                    target.beginBitmapFill(*fill.pattern);
                break;
            case FillType::FillNone:
                break;
        }
        if (withFill && path.fill.kind != FillType::FillNone) target.fillRule(path.fill_rule == "evenodd");
        if (withStroke && path.hasStrokePaint()) {
            gfx::LineStyle style;
            // A non-scaling stroke keeps its width through the element's transforms; the caller's
            // placement of the drawing still scales it.
            const Affine& strokeSpace = path.non_scaling_stroke ? walkMatrix() : m;
            // A stroke under a stretch or a skew is as stretched: targets that can shape the pen
            // take the width in the element's units; others get one averaged width.
            const bool stretched = target.takesPens() && !keepsShape(strokeSpace);
            style.thickness = stretched ? path.stroke_width : strokeThickness(path.stroke_width, strokeSpace);
            // Unset caps and joins are butt and miter.
            style.capsStyle = path.stroke_caps == gfx::kNoValue ? gfx::caps::NONE : path.stroke_caps;
            style.jointStyle = path.joint_style == gfx::kNoValue ? gfx::joint::MITER : path.joint_style;
            style.miterLimit = path.miter_limit;
            // Dash lengths scale as the stroke's width does.
            const double dashScale = stretched ? 1 : strokeThickness(1, strokeSpace);
            std::vector<double> dashes = path.stroke_dasharray;
            for (double& d : dashes) d *= dashScale;
            const double strokeAlpha = path.stroke_alpha * alpha * solidDashes(dashes);
            std::optional<GradientPaint> gradient;
            if (path.stroke_gradient && style.thickness > 0)
                gradient = placeGradient(*path.stroke_gradient, render::shapeBounds(path), m, strokeAlpha);
            if (path.stroke_pattern) {
                if (style.thickness > 0 && placePattern(*path.stroke_pattern, path, m, strokeAlpha))
                    target.lineBitmapStyle(style, *path.stroke_pattern);
            } else if (gradient && gradient->gradient) {
                target.lineGradientStyle(style, *gradient->gradient);
            } else if (gradient) {
                style.alpha = gradient->alpha;
                style.color = gradient->color;
                target.lineStyle(style);
            } else if (path.stroke_colour) {
                style.alpha = style.thickness > 0 ? strokeAlpha : 0;
                style.color = *path.stroke_colour;
                target.lineStyle(style);
            }
            if (!dashes.empty()) target.lineDash(dashes, path.stroke_dashoffset * dashScale);
            if (stretched) target.linePen(strokeSpace.a, strokeSpace.b, strokeSpace.c, strokeSpace.d);
        }
    }
    if (dynamic_cast<gfx::GfxGraphics*>(&target)) {
        // Display targets get arcs' dense polylines merged; recording targets get every point.
        render::LineMerge merged(target);
        path.drawOutline(merged, context);
    } else {
        path.drawOutline(target, context);
    }
    target.endLineStyle();
    target.endFill();
}

double SVGRenderer::solidDashes(std::vector<double>& dashes) {
    if (dashes.empty()) return 1;
    // An odd list repeats to make its on and off lengths pair up.
    if (dashes.size() % 2) dashes.insert(dashes.end(), dashes.begin(), dashes.end());
    double period = 0, on = 0;
    for (size_t i = 0; i < dashes.size(); ++i) {
        period += dashes[i];
        if (i % 2 == 0) on += dashes[i];
    }
    // Dashes this fine on average (target units) cannot be told apart: the stroke would only be
    // cut into countless pieces, as many as the path is long over this length.
    constexpr double kFinestDash = 0.05;
    if (!(period < kFinestDash * double(dashes.size())) || !(period > 0)) return 1;
    dashes.clear();
    return on / period;
}

std::optional<SVGRenderer::GradientPaint> SVGRenderer::placeGradient(gfx::Gradient& gradient,
                                                                     const std::optional<nme::geom::Box>& bounds,
                                                                     const Affine& m, double opacity) {
    auto* grad = dynamic_cast<element::Grad*>(&gradient);
    // A gradient that is no element's (read from the byte stream) is placed and faded already.
    if (!grad) return GradientPaint{rt::Ref<gfx::Gradient>(&gradient)};
    // No stops paint nothing, as "none" would.
    if (grad->colors.empty()) return std::nullopt;
    if (int stop = grad->singleStop(); stop >= 0)
        return GradientPaint{nullptr, grad->colors[size_t(stop)], grad->alphas[size_t(stop)] * opacity};
    if (!bounds || !grad->updateMatrix(m, *bounds)) return std::nullopt;
    if (opacity == 1) return GradientPaint{rt::Ref<gfx::Gradient>(grad)};
    // The gradient is shared between shapes: the faded stops go to a copy.
    auto faded = rt::make<gfx::Gradient>();
    faded->type = gradient.type;
    faded->colors = gradient.colors;
    faded->alphas = gradient.alphas;
    faded->ratios = gradient.ratios;
    faded->matrix = gradient.matrix;
    faded->spread = gradient.spread;
    faded->interp = gradient.interp;
    faded->focus = gradient.focus;
    for (double& alpha : faded->alphas) alpha *= opacity;
    return GradientPaint{faded};
}

bool SVGRenderer::placePattern(gfx::BitmapFill& pattern, PathBase& path, const Affine& m, double alpha) {
    if (auto* placed = dynamic_cast<gfx::PatternFill*>(&pattern))
        if (!placed->updateMatrix(m, render::shapeBounds(path))) return false;
    pattern.set_alpha(alpha);
    return true;
}

void SVGRenderer::iterateText(Walk& walk, gfx::Gfx& target, Text& text) {
    if (!passes(domId(text))) return;
    if (scriptWalk(walk) && !iterateSpriteVisible(target, text, false)) return;
    target.renderText(&text);
    drawTextImage(walk, target, text);
    if (scriptWalk(walk)) iterateEvents(walk, target, text);
}

double SVGRenderer::fieldTop(const Text& text, nme::TextField& field, double y) {
    // The text's own alignment-baseline, else the dominant-baseline it has or inherits.
    rt::String baseline = trimmed(text.alignment_baseline);
    if (baseline.empty() || baseline == "auto" || baseline == "baseline") baseline = trimmed(text.dominant_baseline);
    if (baseline == "text-before-edge" || baseline == "text-top") return y;
    if (baseline == "text-after-edge" || baseline == "text-bottom" || baseline == "ideographic")
        return y - field.get_textHeight();
    const auto metrics = field.getLineMetrics(0);
    const double ascent = metrics->ascent, descent = metrics->descent;
    // How far below y the alphabetic baseline lies for the baseline asked for.
    double below = 0;
    if (baseline == "central") below = (ascent - descent) / 2;
    else if (baseline == "middle") below = kHalfXHeight * ascent;
    else if (baseline == "hanging") below = 0.8 * ascent;
    else if (baseline == "mathematical") below = 0.5 * ascent;
    return y + below - (field.get_textHeight() - descent);
}

void SVGRenderer::drawTextImage(Walk& walk, gfx::Gfx& target, Text& text) {
    for (const PlacedRun& p : placeTextRuns(walk, text)) {
        const bool filled = p.run->filled && !fillsWithGradient(target, text, *p.run);
        drawTextDecorations(walk, target, text, p, false);
        if ((filled || text.stroke_colour) && !p.run->text.empty()) {
            const double alpha = filled ? drawnAlpha(walk, p.run->alpha) : 0;
            if (!drawTextOutline(walk, target, text, p, alpha)) drawTextRun(walk, target, text, p, alpha);
        }
        drawTextDecorations(walk, target, text, p, true);
    }
    fillTextGradient(walk, target, text);
}

void SVGRenderer::drawTextRun(Walk& walk, gfx::Gfx& target, const Text& text, const PlacedRun& placed, double alpha) {
    nme::TextField& field = *placed.field;
    const double x = placed.x, y = placed.y;
    const Affine user = combined(text);
    // The glyphs are drawn at the size each axis of the text's matrix gives them; the bitmap is
    // then laid by the whole matrix, so mirrored, turned and skewed text lands where its
    // glyphs would.
    const double size_x = std::hypot(user.a, user.b), size_y = std::hypot(user.c, user.d);
    double cx = getContentScaleX(), cy = getContentScaleY();
    double textWidth = field.get_textWidth(), textHeight = field.get_textHeight();
    int bw = pixels(std::floor(textWidth * size_x * cx + 0.5 + 0.5));
    int bh = pixels(std::floor(textHeight * size_y * cy + 0.5 + 0.5));
    // A stroke reaches half its width beyond the glyphs: the bitmap has that much room around.
    double halfStroke = text.stroke_colour ? text.stroke_width / 2 * size_x * cx : 0;
    double strokeAlpha =
        std::isfinite(halfStroke) && halfStroke > 0 ? text.stroke_alpha * drawnAlpha(walk, render::opacityOf(text)) : 0;
    int pad = strokeAlpha > 0 ? int(std::ceil(halfStroke)) + 1 : 0;
    if (bw == 0 || bh == 0 || !(alpha > 0 || strokeAlpha > 0)) return;
    // A run too large for any bitmap is left out, not the whole drawing with it.
    if (!nme::imageSizeAllowed(int64_t(bw) + 2 * pad, int64_t(bh) + 2 * pad)) {
        RT_TRACE(rt::Dynamic(
            rt::String("SVG text run too large to draw: " + std::to_string(bw) + "x" + std::to_string(bh))));
        return;
    }
    auto bitmap = rt::make<nme::BitmapData>(bw + 2 * pad, bh + 2 * pad, true, 0xFF);
    double gx = (field.get_width() - textWidth) * -0.5, gy = (field.get_height() - textHeight) * -0.5;
    render::drawContent(*bitmap, field, Affine{cx * size_x, 0, 0, cy * size_y, gx + pad, gy + pad}, true);

    const double kx = 1 / (cx * size_x), ky = 1 / (cy * size_y);
    Affine m = Affine{kx, 0, 0, ky, x - pad * kx, fieldTop(text, field, y) - pad * ky}.followedBy(user).followedBy(
        {cx, 0, 0, cy, 0, 0});
    if (const double turn = placed.turn; turn != 0) {
        // The bitmap turns about the run's origin in the text's coordinates.
        const Affine toTarget = user.followedBy({cx, 0, 0, cy, 0, 0});
        if (toTarget.determinant() == 0) return;
        m = m.followedBy(toTarget.inverse()).followedBy(turnAbout(turn, x, y)).followedBy(toTarget);
    }
    nme::Matrix at(m);
    auto draw = [&](const rt::Ref<nme::BitmapData>& pixels, double opacity) {
        gfx::Image image(&at, false);
        image.bitmapData = pixels;
        image.alpha = opacity;
        target.renderImage(image);
    };
    // paint-order may lay the stroke under the fill, the usual outlined text.
    const bool strokeFirst = render::paintOrderOf(text.styles).strokeFirst;
    auto stroke = [&] { draw(render::textStrokeBand(*bitmap, halfStroke, *text.stroke_colour), strokeAlpha); };
    if (strokeAlpha > 0 && strokeFirst) stroke();
    if (alpha > 0) draw(bitmap, alpha);
    if (strokeAlpha > 0 && !strokeFirst) stroke();
}

SVGRenderer::ImageFit SVGRenderer::fitImage(const Image& image, double contentWidth, double contentHeight) {
    // Fitted into the element's box as its preserveAspectRatio says (centred, whole, by
    // default); "none" stretches it.
    ImageFit fit{image.width / contentWidth, image.height / contentHeight, 0, 0, false};
    const rt::Xml* node = image.xml();
    std::string aspect = node && node->exists("preserveAspectRatio")
                             ? trimmed(node->get("preserveAspectRatio")).toLowerCase().str()
                             : std::string("xmidymid meet");
    if (aspect.rfind("none", 0) == 0) return fit;
    fit.slice = aspect.find("slice") != std::string::npos;
    // meet shows the whole picture; slice covers the box and is cut to it.
    const double k = fit.slice ? std::max(fit.kx, fit.ky) : std::min(fit.kx, fit.ky);
    auto place = [&](const char* mid, const char* max, double room) {
        return aspect.find(mid) != std::string::npos ? room / 2 : aspect.find(max) != std::string::npos ? room : 0;
    };
    fit.ox = place("xmid", "xmax", image.width - contentWidth * k);
    fit.oy = place("ymid", "ymax", image.height - contentHeight * k);
    fit.kx = fit.ky = k;
    return fit;
}

namespace {

// An image that gives no width or height takes the picture's own size, or its aspect ratio
// beside the one side it gives, while it is drawn; its fields are as read again after.
class IntrinsicSize {
public:
    IntrinsicSize(element::Image& image, double pictureWidth, double pictureHeight)
        : image_(image), width_(image.width), height_(image.height) {
        const rt::Xml* node = image.xml();
        if (!node || !(pictureWidth > 0) || !(pictureHeight > 0)) return;
        const bool hasWidth = node->exists("width"), hasHeight = node->exists("height");
        if (!hasWidth) image.width = hasHeight ? image.height * pictureWidth / pictureHeight : pictureWidth;
        if (!hasHeight) image.height = hasWidth ? image.width * pictureHeight / pictureWidth : pictureHeight;
    }
    ~IntrinsicSize() {
        image_.width = width_;
        image_.height = height_;
    }
    IntrinsicSize(const IntrinsicSize&) = delete;
    IntrinsicSize& operator=(const IntrinsicSize&) = delete;

private:
    element::Image& image_;
    double width_, height_;
};

}  // namespace

void SVGRenderer::iterateImage(Walk& walk, gfx::Gfx& target, Image& image) {
    if (!passes(domId(image))) return;
    if (scriptWalk(walk)) {
        if (!iterateSpriteVisible(target, image, false)) return;
        if (!image.bitmapData && !image.document) {
            clearSpriteGraphics(target);
            return;
        }
    }
    if (auto* document = dynamic_cast<SVGData*>(image.document.get())) {
        const IntrinsicSize sized(image, document->width, document->height);
        drawDocumentImage(walk, target, image, *document);
        if (scriptWalk(walk)) iterateEvents(walk, target, image);
        return;
    }
    rt::Ref<nme::BitmapData> bitmap = image.bitmapData;
    if (bitmap && bitmap->get_width() > 0 && bitmap->get_height() > 0) {
        const IntrinsicSize sized(image, bitmap->get_width(), bitmap->get_height());
        Affine m = combined(image);
        // The content scale takes the matrix's turn and skew with its scale.
        const double cx = getContentScaleX(), cy = getContentScaleY();
        m.a *= cx, m.c *= cx, m.b *= cy, m.d *= cy;
        const ImageFit fit = fitImage(image, bitmap->get_width(), bitmap->get_height());
        const double kx = fit.kx, ky = fit.ky, ox = fit.ox, oy = fit.oy;
        const bool slice = fit.slice;
        const bool cut = slice && !walk.layersOff && (target.drawsLayers() || target.takesClips());
        if (cut) {
            // The element's box where the picture's pixels land, as the placement below maps them.
            gfx::GfxPath box;
            auto corner = [&](double x, double y, bool first) {
                const nme::geom::Vec2 p = m.map(x, y);
                first ? box.moveTo(p.x, p.y) : box.lineTo(p.x, p.y);
            };
            corner(image.x, image.y, true);
            corner(image.x + image.width, image.y, false);
            corner(image.x + image.width, image.y + image.height, false);
            corner(image.x, image.y + image.height, false);
            box.closePath();
            target.beginLayer(1, {{std::move(box.path), nme::FillRule::NonZero}});
        }
        // The picture's pixels scaled by the fit, from the fitted corner, then as the element's.
        m = Affine{kx, 0, 0, ky, image.x + ox, image.y + oy}.followedBy(m);
        nme::Matrix placed(m);
        gfx::Image record(&placed);
        record.bitmapData = bitmap;
        record.alpha = drawnAlpha(walk, render::opacityOf(image));
        target.renderImage(record);
        if (cut) target.endLayer();
    }
    if (scriptWalk(walk)) iterateEvents(walk, target, image);
}

}  // namespace kestrin::svg
