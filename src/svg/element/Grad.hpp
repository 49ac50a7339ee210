#pragma once
// format.svg.element.Grad: the gradient of a linearGradient or radialGradient element: its own
// geometry, which updateMatrix turns, with the matrix of the path being filled, into the
// gradient's matrix and focus.
#include "svg/AttributeReader.hpp"
#include "svg/element/Element.hpp"
#include "svg/gfx/Gradient.hpp"

namespace kestrin::svg::element {

class Grad : public gfx::Gradient {
    RT_CLASS(Grad)
public:
    // With a node, the node's element becomes a PaintElement that holds this gradient.
    Grad(DOMElement* dom, int type);

    rt::Ref<nme::Matrix> gradMatrix = rt::make<nme::Matrix>();
    double radius = 0;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    // gradientUnits: true (the default) when the geometry is in fractions of the filled shape's
    // bounding box, false for "userSpaceOnUse".
    bool objectBoundingBox = true;

    void updateMatrix(const nme::geom::Affine& path);
    // The same, for a shape whose own bounding box is `bounds`: a bounding-box gradient is first
    // stretched over it. False when the gradient has nothing to cover (an empty box).
    bool updateMatrix(const nme::geom::Affine& path, const nme::geom::Box& bounds);

    // Reads a gradient element: the referenced gradient's stops (when it has none of its own),
    // transform, spread, interpolation and radius, then its own geometry, transform and stops.
    // `base` is the gradient named by its "xlink:href", or null.
    void read(const AttributeReader& reader, const LengthSource& source, const Grad* base);

    // The stop list of a gradient element, in document order.
    void readStops(const AttributeReader& reader, const rt::Xml& xml);
};

// The element object of a gradient's node: a plain element that holds the paint.
class PaintElement : public Element {
    RT_CLASS(PaintElement)
public:
    PaintElement(DOMElement* dom, rt::Ref<rt::Object> paint) : Element(dom), paint(std::move(paint)) {}
    rt::Ref<rt::Object> paint;
};

}  // namespace kestrin::svg::element
