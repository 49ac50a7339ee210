#pragma once
// format.svg.element.Marker: a marker element. Its children are loaded as a group's are, but it
// is never drawn itself: it is drawn at the vertices of the paths, lines and polylines that name
// it by marker-start, marker-mid or marker-end.
#include <optional>
#include <string>

#include "kit/geom/GeomMath.hpp"
#include "svg/element/Group.hpp"

namespace kestrin::svg::element {

class Marker : public Group {
    RT_CLASS(Marker)
public:
    Marker(ElementDocument& svg, DOMElement* dom) : Group(svg, dom) {}

    void load() override;

    enum class Orient { Angle, Auto, AutoStartReverse };

    double refX = 0, refY = 0;
    double markerWidth = 3, markerHeight = 3;
    bool strokeWidthUnits = true;  // markerUnits="strokeWidth" (the default): scaled by the stroke's width
    Orient orient = Orient::Angle;
    double angle = 0;  // degrees, for Orient::Angle
    std::optional<nme::geom::Box> viewBox;
    std::string preserveAspectRatio = "xmidymid meet";
    bool overflowVisible = false;

    // The marker's content space in its viewport's, the viewBox fitted as preserveAspectRatio
    // says, both moved so the reference point lies at the origin; `viewport` is where the
    // viewport's top left corner then lies.
    struct Placement {
        nme::geom::Affine content;
        nme::geom::Vec2 viewport;
    };
    // Nullopt when the viewBox or the viewport has no area.
    std::optional<Placement> placement() const;
};

}  // namespace kestrin::svg::element
