// Layers: clip paths and the opacity of containers, composited once around what they apply to,
// as layers of the target in a plain walk and on the elements' sprites in script mode.
#include <algorithm>
#include <cmath>

#include "kit/raster/VectorStyle.hpp"
#include "svg/Href.hpp"
#include "svg/TextNumbers.hpp"
#include "svg/document/SVGData.hpp"
#include "svg/element/ClipPath.hpp"
#include "svg/element/Group.hpp"
#include "svg/element/PathBase.hpp"
#include "svg/element/SvgGroup.hpp"
#include "svg/element/Text.hpp"
#include "svg/element/Use.hpp"
#include "svg/gfx/GfxExtent.hpp"
#include "svg/gfx/GfxPath.hpp"
#include "svg/render/GfxScriptSprite.hpp"
#include "svg/render/SVGRenderer.hpp"
#include "svg/render/ShapeBounds.hpp"
#include "svg/render/Visibility.hpp"

namespace kestrin::svg {

using element::ClipPath;
using nme::geom::Affine;

namespace {

// Clip paths clipped by clip paths in turn: a chain ends after this many (or at a repeat).
constexpr size_t kMaxClipChain = 16;

// Whether the element's opacity needs a layer of its own: a container's does, and so does a
// shape's that is filled and stroked (the stroke covers the fill, it does not blend with it);
// anything else is faded as it is drawn.
bool fadesAsOne(const element::DisplayElement& e) {
    if (auto* shape = dynamic_cast<const element::PathBase*>(&e))
        return shape->fill.kind != FillType::FillNone && shape->hasStrokePaint() && shape->stroke_width > 0;
    return SVGRenderer::isContainer(e);
}

// The element's mix-blend-mode; Normal for none or a name not known.
nme::LayerMix blendOf(const element::DisplayElement& e) {
    static const std::pair<const char*, nme::LayerMix> kModes[] = {
        {"multiply", nme::LayerMix::Multiply},     {"screen", nme::LayerMix::Screen},
        {"overlay", nme::LayerMix::Overlay},       {"darken", nme::LayerMix::Darken},
        {"lighten", nme::LayerMix::Lighten},       {"color-dodge", nme::LayerMix::ColorDodge},
        {"color-burn", nme::LayerMix::ColorBurn},  {"hard-light", nme::LayerMix::HardLight},
        {"soft-light", nme::LayerMix::SoftLight},  {"difference", nme::LayerMix::Difference},
        {"exclusion", nme::LayerMix::Exclusion},   {"hue", nme::LayerMix::Hue},
        {"saturation", nme::LayerMix::Saturation}, {"color", nme::LayerMix::Color},
        {"luminosity", nme::LayerMix::Luminosity}};
    if (!e.styles) return nme::LayerMix::Normal;
    const rt::String mode = trimmed(styleText(e.styles, "mix-blend-mode")).toLowerCase();
    for (const auto& [name, blend] : kModes)
        if (mode == name) return blend;
    return nme::LayerMix::Normal;
}

}  // namespace

bool SVGRenderer::isContainer(const element::DisplayElement& e) {
    return dynamic_cast<const element::Group*>(&e) || dynamic_cast<const element::SvgGroup*>(&e) ||
           dynamic_cast<const element::Use*>(&e);
}

Affine SVGRenderer::userMatrix(const element::DisplayElement& e) {
    if (dynamic_cast<const element::SvgGroup*>(&e)) {
        const element::DisplayElement* parent = e.parentDisplay();
        return parent ? parent->matrixTransform->affine() : Affine{};
    }
    const Affine own = e.matrixTransform->affine();
    if (auto* use = dynamic_cast<const element::Use*>(&e)) {
        nme::geom::Vec2 d = own.mapDelta(use->x, use->y);
        if (std::isfinite(d.x) && std::isfinite(d.y)) return own.followedBy(Affine{1, 0, 0, 1, d.x, d.y});
    }
    return own;
}

Affine SVGRenderer::walkMatrix() const { return mMatrix ? mMatrix->affine() : Affine{}; }

double SVGRenderer::drawnAlpha(Walk& walk, double cumulative) const {
    return walk.layerOpacity > 0 ? std::clamp(cumulative / walk.layerOpacity, 0.0, 1.0) : cumulative;
}

std::vector<ClipPath*> SVGRenderer::clipChain(Walk& walk, DisplayElement& element) {
    // The clip, then a clip path's own clip path, and so on: each cuts what is inside it.
    std::vector<ClipPath*> chain;
    for (ClipPath* clip = clipPathNamed(walk, styleText(element.styles, "clip-path"));
         clip && chain.size() < kMaxClipChain && std::find(chain.begin(), chain.end(), clip) == chain.end();
         clip = clipPathNamed(walk, styleText(clip->styles, "clip-path")))
        chain.push_back(clip);
    return chain;
}

std::optional<std::vector<std::vector<nme::ClipShape>>> SVGRenderer::chainShapes(Walk& walk,
                                                                                 const std::vector<ClipPath*>& chain,
                                                                                 DisplayElement& element,
                                                                                 const Affine& user) {
    std::vector<std::vector<nme::ClipShape>> layers;
    for (ClipPath* clip : chain) {
        layers.push_back(clipShapes(walk, *clip, element, user));
        if (layers.back().empty()) return std::nullopt;  // an empty clip shows nothing
    }
    return layers;
}

std::optional<int> SVGRenderer::openLayers(Walk& walk, gfx::Gfx& target, DisplayElement& element) {
    const bool composites = target.drawsLayers();
    if (walk.layersOff || !(composites || target.takesClips())) return 0;
    int opened = 0;
    auto nothing = [&]() -> std::optional<int> {
        for (int i = 0; i < opened; ++i) target.endLayer();
        return std::nullopt;
    };
    if (composites) {
        // Outermost: the element's whole picture, clipped and faded, mixes with what is under it.
        // An isolated container's children mix with one another only.
        const nme::LayerMix blend = blendOf(element);
        const bool isolated = isContainer(element) && element.styles &&
                              trimmed(styleText(element.styles, "isolation")).toLowerCase() == "isolate";
        if (blend != nme::LayerMix::Normal || isolated) {
            target.beginBlendLayer(blend);
            ++opened;
        }
    }
    std::vector<ClipPath*> chain = clipChain(walk, element);
    if (!chain.empty()) {
        auto layers = chainShapes(walk, chain, element, userMatrix(element).followedBy(walkMatrix()));
        if (!layers) return nothing();
        for (const auto& shapes : *layers) {
            target.beginLayer(1, shapes);
            ++opened;
        }
    }
    if (composites && fadesAsOne(element)) {
        const double own = drawnAlpha(walk, render::opacityOf(element));
        if (!(own > 0)) return nothing();
        if (own < 1 - 1e-9) {
            target.beginLayer(own, {});
            walk.layerOpacity *= own;
            ++opened;
        }
    }
    return opened;
}

int SVGRenderer::openSpriteLayers(Walk& walk, GfxScriptSprite& own, DisplayElement& element) {
    ScriptSprite& sprite = *own.getSprite();
    walk.layerOpacity = sprite.layerAlphaAbove();
    if (!isContainer(element)) {
        // A leaf draws into its own graphics: its layers are those of a plain walk.
        sprite.setLayerAlpha(1);
        sprite.clearClip();
        std::optional<int> opened = openLayers(walk, own, element);
        if (opened) return *opened;
        // Nothing shows: no opacity hides it from the eye alone, an empty clip from the pointer too.
        if (fadesAsOne(element) && !(drawnAlpha(walk, render::opacityOf(element)) > 0)) sprite.setLayerAlpha(0);
        else sprite.clipTo({});
        return 0;
    }
    // A container's children are sprites of their own: the sprite composites them as one.
    const double alpha = drawnAlpha(walk, render::opacityOf(element));
    sprite.setLayerAlpha(alpha);
    if (alpha > 0) walk.layerOpacity *= alpha;
    return 0;
}

void SVGRenderer::closeSpriteLayers(Walk& walk, GfxScriptSprite& own, DisplayElement& element, int opened) {
    for (int i = 0; i < opened; ++i) own.endLayer();
    if (!isContainer(element)) return;
    ScriptSprite& sprite = *own.getSprite();
    std::vector<ClipPath*> chain = clipChain(walk, element);
    if (chain.empty()) {
        sprite.clearClip();
        return;
    }
    // The clip in the sprite's content space, which the sprite's own placement moves.
    const Affine user = userMatrix(element).followedBy(walkMatrix()).followedBy(sprite.contentToParent().inverse());
    auto layers = chainShapes(walk, chain, element, user);
    sprite.clipTo(layers ? *layers : std::vector<std::vector<nme::ClipShape>>{});
}

ClipPath* SVGRenderer::clipPathNamed(Walk& walk, const rt::String& value) {
    return dynamic_cast<ClipPath*>(elementNamed(walk, value));
}

NodeElement* SVGRenderer::elementNamed(Walk& walk, const rt::String& value) {
    if (value.empty()) return nullptr;
    rt::String id = urlId(value);
    if (id.isNull() || !mSvg->mDocument) return nullptr;
    auto [at, added] = walk.namedNodes.try_emplace(id.str());
    if (added) at->second = mSvg->mDocument->getElementById(id);
    const rt::Ref<DOMElement>& node = at->second;
    return node ? node->element.get() : nullptr;
}

std::vector<nme::ClipShape> SVGRenderer::clipShapes(Walk& walk, ClipPath& clip, DisplayElement& element,
                                                    const Affine& user) {
    Affine units;
    if (clip.boundingBoxUnits) {
        std::optional<nme::geom::Box> box = userBounds(walk, element);
        if (!box || !(box->width > 0) || !(box->height > 0)) return {};
        units = Affine{box->width, 0, 0, box->height, box->x, box->y};
    }
    // The shapes' matrices hold what lies above the clipPath element in the document; the clip
    // takes the clipped element's user space instead.
    const DisplayElement* parent = clip.parentDisplay();
    const Affine above = parent ? parent->matrixTransform->affine() : Affine{};
    const Affine place = above.inverse().followedBy(units).followedBy(user);
    std::optional<nme::geom::Box> rect;
    if (mScaleRect) rect = static_cast<const nme::geom::Box&>(*mScaleRect);

    std::vector<nme::ClipShape> shapes;
    const Affine contentScale{getContentScaleX(), 0, 0, getContentScaleY(), 0, 0};
    // Shapes and texts directly inside, and those a use inside shows; other kinds do not clip.
    auto take = [&](auto& self, DisplayElement& container, const Affine& shift) -> void {
        DOMElement* dom = container.get_dom();
        if (!dom) return;
        for (size_t i = 0; i < dom->childCount(); ++i) {
            DOMElement* child = dom->childAt(i);
            NodeElement* e = child ? child->element.get() : nullptr;
            if (auto* use = dynamic_cast<element::Use*>(e)) {
                if (!use->container || render::hiddenByStyle(*use, true)) continue;
                nme::geom::Vec2 d = use->matrixTransform->affine().mapDelta(use->x, use->y);
                self(self, *use->container, Affine{1, 0, 0, 1, d.x, d.y}.followedBy(shift));
                continue;
            }
            if (auto* text = dynamic_cast<element::Text*>(e)) {
                if (render::hiddenByStyle(*text, false)) continue;
                const Affine m =
                    text->matrixTransform->affine().followedBy(shift).followedBy(place).followedBy(contentScale);
                nme::PathData glyphs = textOutline(walk, *text, m);
                // All glyphs are one path: the non-zero rule keeps glyphs that overlap filled.
                if (glyphs.hasSegments()) shapes.push_back({std::move(glyphs), nme::FillRule::NonZero});
                continue;
            }
            auto* shape = dynamic_cast<PathBase*>(e);
            if (!shape || !shape->hasOutline() || render::hiddenByStyle(*shape, false)) continue;
            gfx::GfxPath out;
            gfx::RenderContext context(shape->matrixTransform->affine().followedBy(shift).followedBy(place), rect,
                                       mSvg->mOwnerWidth, mSvg->mOwnerHeight);
            shape->drawOutline(out, context);
            if (out.path.empty()) continue;
            bool evenOdd = trimmed(styleText(shape->styles, "clip-rule")) == "evenodd";
            shapes.push_back({std::move(out.path), evenOdd ? nme::FillRule::EvenOdd : nme::FillRule::NonZero});
        }
    };
    take(take, clip, Affine{});
    return shapes;
}

std::optional<nme::geom::Box> SVGRenderer::userBounds(Walk& walk, DisplayElement& element) {
    if (auto* shape = dynamic_cast<PathBase*>(&element)) return render::shapeBounds(*shape);
    if (auto* text = dynamic_cast<element::Text*>(&element)) return textBounds(walk, *text);
    // Anything else is measured by a walk whose matrix undoes the element's own.
    gfx::GfxExtent measure;
    rt::Ref<nme::Matrix> outerMatrix = mMatrix;
    const bool layersOff = walk.layersOff, plain = walk.plain;
    walk.layersOff = true;
    walk.plain = true;  // a measure, also inside a script walk
    mMatrix = rt::make<nme::Matrix>(userMatrix(element).inverse());
    drawElement(walk, measure, element, true);
    mMatrix = outerMatrix;
    walk.layersOff = layersOff;
    walk.plain = plain;
    if (!measure.extent) return std::nullopt;
    const nme::Rectangle& e = *measure.extent;
    return nme::geom::Box{e.x, e.y, e.width, e.height};
}

}  // namespace kestrin::svg
