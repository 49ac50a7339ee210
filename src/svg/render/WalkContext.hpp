#pragma once
// WalkContext: what one walk of a renderer over its document keeps while it runs, made by the
// entry point that starts the walk and handed down to every step of it. Nothing of it outlives
// the walk, so a member called on its own starts from a fresh one and not from what the last
// caller left behind.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "kit/geom/GeomMath.hpp"
#include "runtime/core/Object.hpp"
#include "svg/render/EffectPicture.hpp"

namespace kestrin::svg {

class DOMElement;

namespace element {
class FilterElement;
class Marker;
class Mask;
class PathBase;
}  // namespace element

namespace render {

struct WalkContext {
    // Masks and filters drawn inside each other: deeper ones are left out.
    static constexpr size_t kMaxMaskNesting = 8;
    // Effects drawn inside the content of effects multiply: a walk draws at most so many pixels
    // of them (a few seconds of work), the rest left out.
    static constexpr int64_t kMaxEffectPixelsPerWalk = int64_t(64) << 20;
    // What the walk's effect pictures may draw when laid at a finer resolution than the walk's.
    static constexpr int64_t kMaxEffectPixelsAtDevice = 16 * kMaxEffectPixelsPerWalk;
    // Markers whose content holds marked paths multiply: a walk draws at most so many.
    static constexpr size_t kMaxMarkersPerWalk = 100000;
    // Documents drawn as images inside each other's walks multiply: one walk, with those inside
    // it, draws at most so many.
    static constexpr size_t kMaxDocumentImagesPerWalk = 2000;

    // Without script sprites, also on a renderer in script mode: set by the plain entry points
    // and while measuring, recording or drawing offscreen inside a script walk.
    bool plain = false;
    double layerOpacity = 1;  // what the open opacity layers apply
    bool layersOff = false;  // while measuring or taking clip shapes
    // The nodes clip-path, mask and filter values named, by id (null: none such), so each id is
    // looked up once however many elements name it.
    std::unordered_map<std::string, rt::Ref<DOMElement>> namedNodes;
    // The part of the target space that shows, in a plain walk: effects need pixels no further
    // (near it) than this. None in script mode and offscreen.
    std::optional<nme::geom::Box> visible;
    // The masks being drawn, innermost last: one inside its own content is left out.
    std::vector<const element::Mask*> masksDrawing;
    // The filters whose images of elements are being drawn: one met again inside them is left out.
    std::vector<const element::FilterElement*> filtersDrawing;
    int64_t effectPixelsLeft = kMaxEffectPixelsPerWalk;
    std::shared_ptr<render::EffectPixelBudget> effectBudget =
        std::make_shared<render::EffectPixelBudget>(render::EffectPixelBudget{kMaxEffectPixelsAtDevice});
    // The markers being drawn: one inside its own content is left out.
    std::vector<element::Marker*> markersDrawing;
    size_t markersLeft = kMaxMarkersPerWalk;
    // The path whose marker is being drawn, innermost; null outside markers.
    element::PathBase* markedPath = nullptr;
    // Shared with the walks of documents drawn as images inside this one.
    size_t documentImagesLeft = kMaxDocumentImagesPerWalk;
    // Elements being visited inside each other, through use copies, references and documents
    // drawn as images too: the walk recurses once per level, so deeper content is left out.
    int nesting = 0;
};

}  // namespace render
}  // namespace kestrin::svg
