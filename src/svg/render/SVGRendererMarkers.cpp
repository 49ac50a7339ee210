// Markers: the content of marker elements drawn at the vertices of paths, lines and polylines,
// turned, scaled and cut to the marker's viewport as the marker says.
#include <algorithm>
#include <cmath>

#include "svg/Href.hpp"
#include "svg/document/SVGData.hpp"
#include "svg/element/Marker.hpp"
#include "svg/element/Shapes.hpp"
#include "svg/gfx/GfxPath.hpp"
#include "svg/render/MarkerVertices.hpp"
#include "svg/render/SVGRenderer.hpp"

namespace kestrin::svg {

using element::Marker;
using nme::geom::Affine;

// Draws marker content at the vertices of paths, lines and polylines. drawMarkers resolves the
// marker-start, marker-mid and marker-end values, collects the vertices through a MarkerVertices
// sink fed by sendSteps, and calls drawMarker for the first, interior and last vertices.
// drawMarker builds a placement of scale, then rotation, then a move to the vertex, then the
// path's combined matrix. It optionally clips to the marker's viewport with a layer and walks the
// marker's children with mMatrix set to that placement. walk.plain stays true throughout,
// walk.markedPath names the path during the content, walk.markersDrawing stops a marker from
// drawing inside itself, and walk.markersLeft caps the number of markers per walk.
element::Marker* SVGRenderer::markerNamed(const rt::String& value) const {
    rt::String id = urlId(value);
    if (id.isNull() || !mSvg->mDocument) return nullptr;
    rt::Ref<DOMElement> node = mSvg->mDocument->getElementById(id);
    return node ? dynamic_cast<Marker*>(node->element.get()) : nullptr;
}

void SVGRenderer::drawMarkers(Walk& walk, gfx::Gfx& target, PathBase& path) {
    // In script mode the markers are part of the path's drawing in its own sprite: their content
    // is drawn there as a plain walk draws it, not as sprites of its own (one element may mark
    // many vertices).
    struct Plain {
        bool& flag;
        bool was;
        ~Plain() { flag = was; }
    } plain{walk.plain, walk.plain};
    walk.plain = true;
    if (!dynamic_cast<element::Path*>(&path) && !dynamic_cast<element::Line*>(&path) &&
        !dynamic_cast<element::Polyline*>(&path))
        return;
    Marker* start = markerNamed(styleText(path.styles, "marker-start"));
    Marker* mid = markerNamed(styleText(path.styles, "marker-mid"));
    Marker* end = markerNamed(styleText(path.styles, "marker-end"));
    if (!start && !mid && !end) return;
    render::MarkerVertices outline;
    // A path that cannot send its steps gets no markers.
    if (!path.sendSteps(outline)) return;
    const std::vector<render::MarkerVertices::Vertex> vertices = outline.vertices();
    if (vertices.empty()) return;
    if (start) {
        // auto-start-reverse turns only the start marker by half a turn; the mid and end markers
        // follow the vertex angle as is.
        const double turn = start->orient == Marker::Orient::AutoStartReverse ? 180 : 0;
        drawMarker(walk, target, *start, path, vertices.front().at, vertices.front().angle + turn);
    }
    // Every vertex except the first and last; a path with two vertices has no mid markers.
    if (mid)
        for (size_t i = 1; i + 1 < vertices.size(); ++i)
            drawMarker(walk, target, *mid, path, vertices[i].at, vertices[i].angle);
    if (end) drawMarker(walk, target, *end, path, vertices.back().at, vertices.back().angle);
}

void SVGRenderer::drawMarker(Walk& walk, gfx::Gfx& target, Marker& marker, PathBase& path, nme::geom::Vec2 at,
                             double angle) {
    // The countdown is per walk and is spent even when the placement check below then draws
    // nothing.
    if (walk.markersLeft == 0 ||
        std::find(walk.markersDrawing.begin(), walk.markersDrawing.end(), &marker) != walk.markersDrawing.end())
        return;
    --walk.markersLeft;
    const std::optional<Marker::Placement> placement = marker.placement();
    if (!placement) return;
    // A fixed orient angle replaces the vertex direction, and degrees are converted to radians.
    const double turn = (marker.orient == Marker::Orient::Angle ? marker.angle : angle) * M_PI / 180;
    // Example: with stroke-width units and a stroke width of 4, one marker unit is 4 user units.
    const double scale = marker.strokeWidthUnits ? path.stroke_width : 1;
    // A stroke width of 0 or a non-finite angle draws no marker.
    if (!(std::isfinite(turn) && std::isfinite(scale) && scale > 0)) return;
    const double c = std::cos(turn), s = std::sin(turn);
    const Affine place = Affine{scale, 0, 0, scale, 0, 0}
                             .followedBy(Affine{c, s, -s, c, 0, 0})
                             .followedBy(Affine{1, 0, 0, 1, at.x, at.y})
                             .followedBy(combined(path));

    // Clipping happens only when overflow is hidden and the target can take a clip layer.
    const bool cut = !marker.overflowVisible && !walk.layersOff && (target.drawsLayers() || target.takesClips());
    if (cut) {
        std::optional<nme::geom::Box> rect;
        if (mScaleRect) rect = static_cast<const nme::geom::Box&>(*mScaleRect);
        gfx::RenderContext context(place, rect, mSvg->mOwnerWidth, mSvg->mOwnerHeight);
        // The viewport box is built in the marker space that place maps, from the placement's
        // origin and the marker's width and height.
        const double x0 = placement->viewport.x, y0 = placement->viewport.y;
        const double x1 = x0 + marker.markerWidth, y1 = y0 + marker.markerHeight;
        PathSteps box;
        box.append(PathSteps::MoveStep, {x0, y0});
        box.append(PathSteps::LineStep, {x1, y0});
        box.append(PathSteps::LineStep, {x1, y1});
        box.append(PathSteps::LineStep, {x0, y1});
        box.append(PathSteps::CloseStep, {x0, y0});
        gfx::GfxPath clip;
        box.draw(clip, context);
        target.beginLayer(1, {{std::move(clip.path), nme::FillRule::NonZero}});
    }
    // The content's matrices hold what lies above the marker element in the document; the
    // marker takes the vertex's place instead.
    const element::DisplayElement* parent = marker.parentDisplay();
    const Affine above = parent ? parent->matrixTransform->affine() : Affine{};
    rt::Ref<nme::Matrix> outerMatrix = mMatrix;
    // Ancestors of the marker element are undone, then the placement's content matrix applies, and
    // then the vertex placement.
    mMatrix = rt::make<nme::Matrix>(above.inverse().followedBy(placement->content).followedBy(place));
    // This guard restores walk.markedPath when the function returns.
    struct Marked {
        PathBase*& slot;
        PathBase* was;
        ~Marked() { slot = was; }
    } marked{walk.markedPath, walk.markedPath};
    walk.markedPath = &path;
    walk.markersDrawing.push_back(&marker);
    iterateChildren(walk, target, marker);
    walk.markersDrawing.pop_back();
    mMatrix = outerMatrix;
    // Closes the clip layer opened above, pairing one to one with its beginLayer.
    if (cut) target.endLayer();
}

}  // namespace kestrin::svg
