// Masks and filters: the element and its mask recorded for the part of the target they reach and
// laid on display targets as a picture that is filtered and masked at the resolution it lands
// at. Recording targets get the element as it is.
#include <algorithm>
#include <cmath>

#include "kit/display/Shape.hpp"
#include "kit/raster/ImageCodec.hpp"
#include "runtime/core/Trace.hpp"
#include "svg/Href.hpp"
#include "svg/TextNumbers.hpp"
#include "svg/document/SVGData.hpp"
#include "svg/element/DisplayEventElement.hpp"
#include "svg/element/FilterElement.hpp"
#include "svg/element/Image.hpp"
#include "svg/element/Mask.hpp"
#include "svg/gfx/GfxGraphics.hpp"
#include "svg/gfx/GfxPath.hpp"
#include "svg/render/EffectPicture.hpp"
#include "svg/render/FilterChain.hpp"
#include "svg/render/GfxScriptSprite.hpp"
#include "svg/render/RasterDraw.hpp"
#include "svg/render/SVGRenderer.hpp"
#include "svg/render/Visibility.hpp"

namespace kestrin::svg {

using nme::geom::Affine;
using nme::geom::Box;

void SVGRenderer::traceOnce(const std::string& message) {
    // mTraced keeps every message already sent, so each distinct text is traced only on the first
    // insert that succeeds.
    if (mTraced.insert(message).second) RT_TRACE(rt::Dynamic(rt::String(message)));
}

// Records draw calls into a fresh Graphics with mMatrix set to the given matrix, then restores the
// outer matrix and visible box, so callers can nest recordings freely.
rt::Ref<nme::Graphics> SVGRenderer::recordOffscreen(Walk& walk, const Affine& matrix, const std::optional<Box>& visible,
                                                    const std::function<void(gfx::Gfx&)>& draw) {
    auto graphics = rt::make<nme::Graphics>();
    gfx::GfxGraphics offscreen(graphics);
    rt::Ref<nme::Matrix> outerMatrix = mMatrix;
    const std::optional<Box> shown = walk.visible;
    mMatrix = rt::make<nme::Matrix>(matrix);
    // The visible box is narrowed only when the walk already had one; a walk with no limit stays
    // unlimited, and the passed box is ignored.
    if (walk.visible) walk.visible = visible;
    draw(offscreen);
    mMatrix = outerMatrix;
    walk.visible = shown;
    return graphics;
}

// Records the drawing and then rasterises it into a transparent w by h bitmap. The visible box is
// the bitmap's own pixel rectangle, and the identity matrix is used because the recording already
// carries the placement.
rt::Ref<nme::BitmapData> SVGRenderer::drawOffscreen(Walk& walk, int w, int h, const Affine& matrix,
                                                    const std::function<void(gfx::Gfx&)>& draw) {
    rt::Ref<nme::Graphics> drawn = recordOffscreen(walk, matrix, Box{0, 0, double(w), double(h)}, draw);
    auto bitmap = rt::make<nme::BitmapData>(w, h, true, 0);
    render::drawGraphics(*bitmap, *drawn, Affine{});
    return bitmap;
}

// Returns true when the element has been dealt with here, whether drawn as a picture or
// deliberately shown as nothing. It returns false when the caller should draw the element without
// effects.
bool SVGRenderer::drawEffects(Walk& walk, gfx::Gfx& target, DisplayElement& element, bool recurse) {
    const rt::String maskValue = styleText(element.styles, "mask"), filterValue = styleText(element.styles, "filter");
    if (render::noEffect(maskValue) && render::noEffect(filterValue)) return false;
    auto* mask = dynamic_cast<element::Mask*>(elementNamed(walk, maskValue));
    const std::optional<AppliedFilter> filter = appliedFilter(walk, filterValue);
    if (!mask && !filter) return false;
    // Only a GfxGraphics target can take the bitmap fill that layPicture makes. Walks with layers
    // off, such as the measuring walk in userBounds, draw the element plainly.
    if (walk.layersOff || !dynamic_cast<gfx::GfxGraphics*>(&target)) return false;
    if (scriptWalk(walk) && isContainer(element))
        return drawSpriteEffects(walk, target, element, recurse, mask, filter);
    return drawWithEffects(walk, target, element, recurse, mask, filter);
}

// Two forms are handled: a value without a url id is read as a list of filter functions, and a url
// names a filter element. Any failure traces once and returns nullopt, so the element draws
// unfiltered.
std::optional<SVGRenderer::AppliedFilter> SVGRenderer::appliedFilter(Walk& walk, const rt::String& value) {
    if (render::noEffect(value)) return std::nullopt;
    AppliedFilter applied;
    if (urlId(value).isNull()) {
        // Filter functions: their region is the default one, about the element's box.
        std::string error;
        std::optional<render::FilterChain> chain = render::readFilterFunctions(value, mSvg->getAttrReader(), error);
        if (!chain) {
            traceOnce("SVG filter " + trimmed(value).str() + " is not drawn (" + error + "): drawn unfiltered");
            return std::nullopt;
        }
        applied.chain = std::move(*chain);
        return applied;
    }
    auto* filter = dynamic_cast<element::FilterElement*>(elementNamed(walk, value));
    if (!filter || !filter->xml()) {
        traceOnce("SVG filter " + trimmed(value).str() + " names no filter element: drawn unfiltered");
        return std::nullopt;
    }
    applied.chain = render::readFilterChain(*filter->xml(), mSvg->getAttrReader(), filter, filter->primitiveBoxUnits);
    // A chain with any unsupported primitive is dropped whole rather than partly drawn.
    if (!applied.chain.unsupported.empty()) {
        traceOnce("SVG filter primitive " + applied.chain.unsupported + " is not drawn: its elements draw unfiltered");
        return std::nullopt;
    }
    // Region, units and element are set only for filter elements; a function list keeps the
    // defaults of AppliedFilter. The element is later the recursion key and the parent searched
    // for feImage children.
    applied.region = filter->region;
    applied.primitiveBoxUnits = filter->primitiveBoxUnits;
    applied.element = filter;
    return applied;
}

// Returns false when the target has no script sprite, so the caller draws as usual.
bool SVGRenderer::drawSpriteEffects(Walk& walk, gfx::Gfx& target, DisplayElement& element, bool recurse,
                                    element::Mask* mask, const std::optional<AppliedFilter>& filter) {
    auto* own = dynamic_cast<GfxScriptSprite*>(&target);
    if (!own) return false;
    // The children's sprites as ever, for input and for changes, but unseen: the container's
    // own graphics show the picture a plain walk of it makes, masked and filtered.
    drawElement(walk, target, element, recurse);
    ScriptSprite& sprite = *own->getSprite();
    // Only direct child sprites are made transparent; they stay in place while the container's own
    // graphics show the effected picture.
    for (int i = 0; i < sprite.get_numChildren(); ++i)
        if (auto* child = dynamic_cast<ScriptSprite*>(sprite.getChildAt(i).get())) child->setLayerAlpha(0);
    rt::Ref<nme::Matrix> outerMatrix = mMatrix;
    const std::optional<Box> visible = walk.visible;
    const bool plain = walk.plain;
    walk.plain = true;
    // With no visible box, drawWithEffects skips trimming to the view and recordOffscreen leaves
    // the recording unlimited, so the whole effect area is drawn.
    walk.visible.reset();
    // The plain walk places the content itself; the sprite's own placement is undone.
    mMatrix = rt::make<nme::Matrix>(walkMatrix().followedBy(sprite.contentToParent().inverse()));
    // The result is not used: the children were already drawn above, so this path always reports
    // the element as handled.
    drawWithEffects(walk, target, element, recurse, mask, filter);
    mMatrix = outerMatrix;
    walk.visible = visible;
    walk.plain = plain;
    return true;
}

// At least one of mask and filter must be given, or area below is never set. It returns false only
// for the two size limits, in which case the element falls back to plain drawing.
bool SVGRenderer::drawWithEffects(Walk& walk, gfx::Gfx& target, DisplayElement& element, bool recurse,
                                  element::Mask* mask, const std::optional<AppliedFilter>& filter) {
    // Only a mask has content that may name it again.
    if (mask && std::find(walk.masksDrawing.begin(), walk.masksDrawing.end(), mask) != walk.masksDrawing.end()) {
        traceOnce("SVG mask used inside its own content: that element is left out");
        return true;
    }
    // Reaching the nesting cap leaves the element out instead of drawing it without its mask.
    if (mask && walk.masksDrawing.size() >= Walk::kMaxMaskNesting) {
        traceOnce("SVG masks nested too deeply in masks: the innermost are left out");
        return true;
    }

    // Maps the element's user space to target space.
    const Affine user = userMatrix(element).followedBy(walkMatrix());
    // userBounds may walk the whole element, so it runs only when some region or unit setting is
    // in bounding-box units.
    const bool needsBounds = (filter && (filter->region.boundingBoxUnits || filter->primitiveBoxUnits)) ||
                             (mask && (mask->region.boundingBoxUnits || mask->contentBoxUnits));
    const std::optional<Box> bounds = needsBounds ? userBounds(walk, element) : std::nullopt;
    // The part of the target the effects reach; a region in box units on an element of no
    // box shows nothing.
    std::optional<Box> area;
    // The area is the intersection of the filter and mask regions in target space. For example,
    // under identity a filter region of 0,0,100,100 and a mask region of 50,50,100,100 give
    // 50,50,50,50.
    const element::EffectRegion* regions[] = {filter ? &filter->region : nullptr, mask ? &mask->region : nullptr};
    for (const element::EffectRegion* region : regions) {
        if (!region) continue;
        std::optional<Box> box = region->in(bounds);
        if (!box) return true;
        const Box mapped = user.mapBox(*box);
        area = area ? area->intersection(mapped) : mapped;
    }
    // For primitive bounding-box units, a unit in primitive space spans the box's width and
    // height. No offset is added here because this matrix only maps reach deltas; the positions
    // matrix below adds it.
    const Affine primitives = filter && filter->primitiveBoxUnits && bounds
                                  ? Affine{bounds->width, 0, 0, bounds->height, 0, 0}.followedBy(user)
                                  : user;
    // Summing the absolute parts of both mapped deltas covers rotation and skew, and each side is
    // capped at 512. Example: under a scale of 2 and a reach of 3,4, the visible box 0,0,100,100
    // grows to -6,-8,112,116.
    if (walk.visible && !scriptWalk(walk)) {
        // Pixels beyond the visible part count only as far as the filter moves or spreads them.
        double reachX = 0, reachY = 0;
        if (filter) {
            const nme::geom::Vec2 reach = filter->chain.reach();
            const nme::geom::Vec2 rx = primitives.mapDelta(reach.x, 0), ry = primitives.mapDelta(0, reach.y);
            reachX = std::min(std::abs(rx.x) + std::abs(ry.x), 512.0);
            reachY = std::min(std::abs(rx.y) + std::abs(ry.y), 512.0);
        }
        const Box near{walk.visible->x - reachX, walk.visible->y - reachY, walk.visible->width + 2 * reachX,
                       walk.visible->height + 2 * reachY};
        area = area->intersection(near);
    }
    // An empty area means nothing can show, so the element counts as handled.
    if (area->isEmpty()) return true;
    // The area snaps outward to whole pixels. For example, x from 10.3 to 20.2 gives left 10 and w
    // 11.
    const double left = std::floor(area->x), top = std::floor(area->y);
    const double w = std::ceil(area->right()) - left, h = std::ceil(area->bottom()) - top;
    // A region too large for an image falls back to drawing the element plainly.
    if (!nme::imageSizeAllowed(int64_t(w), int64_t(h))) {
        traceOnce("SVG mask or filter region too large to draw: its element draws without it");
        return false;
    }
    // The element's pixels, as many again for its mask and for each result of its filter (more
    // for the costly ones).
    const int64_t pixels = int64_t(w) * int64_t(h) * (1 + (mask ? 1 : 0) + (filter ? filter->chain.costPerPixel() : 0));
    // The budget is shared by every element in the walk; once it runs out, later effected elements
    // draw plainly.
    if (pixels > walk.effectPixelsLeft) {
        traceOnce("SVG masks and filters draw too many pixels in one walk: the rest draw without them");
        return false;
    }
    walk.effectPixelsLeft -= pixels;
    // The charge is already taken, even when script mode finds the sprite not shown.
    if (scriptWalk(walk) && !iterateSpriteVisible(target, element, false)) return true;

    // The mask is pushed before the content is recorded, so content that uses the same mask hits
    // the check at the top. It is popped only after the mask itself is recorded.
    if (mask) walk.masksDrawing.push_back(mask);
    render::EffectPicture::Parts parts;
    parts.area = Box{left, top, w, h};
    {
        // The element's own drawing; in script mode drawn as a plain walk would.
        const bool plain = walk.plain;
        walk.plain = true;
        // The content is recorded in target space and limited to the pixel area when the walk has
        // a visible box.
        parts.content = recordOffscreen(walk, walkMatrix(), parts.area,
                                        [&](gfx::Gfx& offscreen) { drawElement(walk, offscreen, element, recurse); });
        walk.plain = plain;
    }
    if (filter) {
        // The filter is copied so that the feImage recordings are written into this picture's
        // chain and not into the caller's filter.
        AppliedFilter withImages = *filter;
        recordFilterImages(walk, withImages, bounds, user, parts.area);
        parts.chain = std::move(withImages.chain);
        parts.primitives = primitives;
        // Unlike primitives, this matrix includes the box's origin, so primitive positions such as
        // subregions land on the element.
        parts.primitivePositions =
            filter->primitiveBoxUnits && bounds
                ? Affine{bounds->width, 0, 0, bounds->height, bounds->x, bounds->y}.followedBy(user)
                : user;
    }
    if (mask) {
        parts.mask = recordMask(walk, *mask, bounds, user, parts.area);
        parts.maskAlphaOnly = mask->alphaOnly;
        walk.masksDrawing.pop_back();
    }
    parts.budget = walk.effectBudget;
    auto picture = rt::make<render::EffectPicture>(std::move(parts));
    // The translation puts picture pixel 0,0 at the area's snapped top-left corner in the target.
    layPicture(static_cast<gfx::GfxGraphics&>(target), picture, Affine{1, 0, 0, 1, left, top});
    // Event handling is attached only in script mode, after the picture is laid.
    if (auto* reacting = dynamic_cast<element::DisplayEventElement*>(&element); reacting && scriptWalk(walk))
        iterateEvents(walk, target, *reacting);
    return true;
}

// Returns an empty Graphics, which hides everything, when the region resolves to nothing or
// content units need a box that is missing or empty.
rt::Ref<nme::Graphics> SVGRenderer::recordMask(Walk& walk, element::Mask& mask, const std::optional<Box>& bounds,
                                               const Affine& user, const Box& area) {
    std::optional<Box> region = mask.region.in(bounds);
    if (!region || (mask.contentBoxUnits && (!bounds || bounds->isEmpty())))
        return rt::make<nme::Graphics>();  // hides all
    // The content's matrices hold what lies above the mask element; it takes the masked
    // element's user space instead, or its box.
    const DisplayElement* parent = mask.parentDisplay();
    const Affine above = parent ? parent->matrixTransform->affine() : Affine{};
    // Example: for a box at 10,20 of size 200 by 100, the content point 0.5,0.5 maps to 110,70 in
    // user space.
    const Affine units =
        mask.contentBoxUnits ? Affine{bounds->width, 0, 0, bounds->height, bounds->x, bounds->y} : Affine{};
    return recordPlain(walk, above.inverse().followedBy(units).followedBy(user), area, [&](gfx::Gfx& offscreen) {
        // Nothing shows outside the mask's region.
        gfx::GfxPath box;
        // The region is in the masked element's user space, so its corners go through user alone.
        // Four corners keep a rotated region a quad instead of its bounding box.
        const nme::geom::Vec2 corners[4] = {user.map(region->x, region->y), user.map(region->right(), region->y),
                                            user.map(region->right(), region->bottom()),
                                            user.map(region->x, region->bottom())};
        box.moveTo(corners[0].x, corners[0].y);
        for (int i = 1; i < 4; ++i) box.lineTo(corners[i].x, corners[i].y);
        box.closePath();
        offscreen.beginLayer(1, {{std::move(box.path), nme::FillRule::NonZero}});
        iterateChildren(walk, offscreen, mask);
        offscreen.endLayer();
    });
}

// layerOpacity is reset to 1 because drawnAlpha divides an element's opacity by it. This way the
// recorded content is not rescaled by layers opened outside the picture.
rt::Ref<nme::Graphics> SVGRenderer::recordPlain(Walk& walk, const Affine& matrix, const Box& area,
                                                const std::function<void(gfx::Gfx&)>& draw) {
    const double opacity = walk.layerOpacity;
    const bool plain = walk.plain;
    walk.layerOpacity = 1;
    walk.plain = true;
    rt::Ref<nme::Graphics> drawn = recordOffscreen(walk, matrix, area, draw);
    walk.layerOpacity = opacity;
    walk.plain = plain;
    return drawn;
}

// feImage steps whose href does not start with '#' load a file; the others draw a document
// element. A step whose image stays unset acts as a transparent image.
void SVGRenderer::recordFilterImages(Walk& walk, AppliedFilter& filter, const std::optional<Box>& bounds,
                                     const Affine& user, const Box& area) {
    for (render::FilterStep& step : filter.chain.steps) {
        if (step.kind != render::FilterStep::Kind::Image) continue;
        if (!step.href.starts_with('#')) {
            step.image = recordFilterImageFile(walk, filter, step, bounds, user, area);
            continue;
        }
        // The href is wrapped as a url value so that elementNamed parses it the same way it parses
        // style values.
        auto* shown = dynamic_cast<DisplayElement*>(elementNamed(walk, rt::String("url(" + step.href + ")")));
        if (!shown) continue;  // nothing of that id: a transparent image
        // The same filter already being drawn, or a chain of nested feImage recordings as deep as
        // the mask cap, leaves this image out.
        if (std::find(walk.filtersDrawing.begin(), walk.filtersDrawing.end(), filter.element) !=
                walk.filtersDrawing.end() ||
            walk.filtersDrawing.size() >= Walk::kMaxMaskNesting) {
            traceOnce("SVG feImage shows an element drawn with its own filter: that image is left out");
            continue;
        }
        // Drawn as a use of it would be, in the filtered element's user space.
        const DisplayElement* parent = shown->parentDisplay();
        const Affine above = parent ? parent->matrixTransform->affine() : Affine{};
        // The filter stays listed while the shown element is drawn, so an feImage inside it that
        // reaches this filter again is skipped.
        walk.filtersDrawing.push_back(filter.element);
        step.image = recordPlain(walk, above.inverse().followedBy(user), area,
                                 [&](gfx::Gfx& offscreen) { iterateDisplayElement(walk, offscreen, *shown, true); });
        walk.filtersDrawing.pop_back();
    }
}

// The Image element is found among the filter element's DOM children by matching its XML node to
// the step's node. It returns null when there is no filter element, no match, or nothing loaded.
rt::Ref<nme::Graphics> SVGRenderer::recordFilterImageFile(Walk& walk, const AppliedFilter& filter,
                                                          const render::FilterStep& step,
                                                          const std::optional<Box>& bounds, const Affine& user,
                                                          const Box& area) {
    const DOMElement* node = filter.element ? filter.element->get_dom() : nullptr;
    Image* image = nullptr;
    for (size_t i = 0; node && !image && i < node->childCount(); ++i)
        if (const DOMElement* child = node->childAt(i); child && child->xml.get() == step.node)
            image = dynamic_cast<Image*>(child->element.get());
    if (!image || (!image->bitmapData && !image->document)) return nullptr;  // not loaded: a transparent image
    // The picture fills the step's subregion (the filter region where it gives no side), fitted
    // as its preserveAspectRatio says.
    std::optional<Box> box = filter.region.in(bounds);
    if (!box) return nullptr;
    const render::FilterStep::Subregion& sides = step.subregion;
    const bool boxUnits = filter.primitiveBoxUnits;
    if (boxUnits && !bounds) return nullptr;
    // In box units a side is the box origin plus side times size; otherwise the side is taken as
    // given. Example: with a box at x 10 and width 200, x 0.25 gives 60 and width 0.5 gives 100.
    auto place = [&](const std::optional<double>& side, double& field, double origin, double size) {
        if (side) field = boxUnits ? origin + *side * size : *side;
    };
    place(sides.x, box->x, bounds ? bounds->x : 0, bounds ? bounds->width : 0);
    place(sides.y, box->y, bounds ? bounds->y : 0, bounds ? bounds->height : 0);
    place(sides.width, box->width, 0, bounds ? bounds->width : 0);
    place(sides.height, box->height, 0, bounds ? bounds->height : 0);
    if (box->isEmpty()) return nullptr;
    // Holds a reference to the image for the span of the drawing and the restore below.
    rt::Ref<Image> keep(image);
    const Box own{image->x, image->y, image->width, image->height};
    // The image is moved onto the subregion only while it is drawn, and its own placement is put
    // back right after.
    image->x = box->x, image->y = box->y, image->width = box->width, image->height = box->height;
    rt::Ref<nme::Graphics> drawn =
        recordPlain(walk, user, area, [&](gfx::Gfx& offscreen) { iterateImage(walk, offscreen, *image); });
    image->x = own.x, image->y = own.y, image->width = own.width, image->height = own.height;
    return drawn;
}

// Fills the quad covering the picture's pixel rectangle with the picture itself, placed by
// pixelToTarget.
void SVGRenderer::layPicture(gfx::GfxGraphics& target, const rt::Ref<render::EffectPicture>& picture,
                             const Affine& pixelToTarget) {
    const rt::Dynamic args[] = {rt::Dynamic(picture), rt::Dynamic(rt::make<nme::Matrix>(pixelToTarget)),
                                rt::Dynamic(false), rt::Dynamic(false)};
    target.graphics->beginBitmapFill(rt::Args(args));
    const double w = picture->width(), h = picture->height();
    const nme::geom::Vec2 corners[4] = {pixelToTarget.map(0, 0), pixelToTarget.map(w, 0), pixelToTarget.map(w, h),
                                        pixelToTarget.map(0, h)};
    target.moveTo(corners[0].x, corners[0].y);
    // Running i up to 4 with i % 4 brings the outline back to the first corner before endFill.
    for (int i = 1; i <= 4; ++i) target.lineTo(corners[i % 4].x, corners[i % 4].y);
    target.endFill();
}

}  // namespace kestrin::svg
