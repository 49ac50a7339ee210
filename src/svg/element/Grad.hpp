#pragma once
// format.svg.element.Grad: the gradient of a linearGradient or radialGradient element: its own
// geometry, which updateMatrix turns, with the matrix of the path being filled, into the
// gradient's matrix and focus.
#include "svg/AttributeReader.hpp"
#include "svg/element/Element.hpp"
#include "svg/gfx/Gradient.hpp"

namespace kestrin::svg::element {

class Grad : public gfx::Gradient, public LengthSource {
    RT_CLASS(Grad)
public:
    // With a node, the gradient becomes the node's element object.
    Grad(DOMElement* dom, int type);

    // The element links, as on every element object.
    bool isLoaded = false;
    bool isDirty = false;
    DOMElement* get_dom() const { return dom_.lock().get(); }
    DOMElement* get_ownerSVG() const { return ownerSVG_.lock().get(); }
    void setDom(DOMElement* dom) { dom_ = dom; }
    void setOwnerSVG(DOMElement* owner) { ownerSVG_ = owner; }
    const rt::Xml* xml() const override;
    std::optional<Size> ownerViewBox() const override { return viewBoxOf(get_ownerSVG()); }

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

    // SVG paints a gradient that has nothing to spread over (one stop, radius 0, or a linear
    // span of length 0) in the colour of its last stop. The stop's index, or -1.
    int singleStop() const;

    // Reads a gradient element. Attributes it leaves out come from the gradients its
    // "xlink:href" chain names (geometry only from gradients of its own kind), and so do stops
    // when it has none. `base` is the gradient named by its "xlink:href", or null.
    void read(const AttributeReader& reader, const LengthSource& source, const Grad* base);

    // The stop list of a gradient element, in document order.
    void readStops(const AttributeReader& reader, const rt::Xml& xml);

    // A chain of references longer than this is cut: its farther gradients lend nothing.
    static constexpr size_t kMaxReferences = 64;

private:
    // The nearest element of the chain that has the attribute; with `sameKind` only linear
    // (or only radial) ones, as geometry means something else on the other kind.
    const rt::Xml* sourceOf(const char* name, bool sameKind) const;

    std::vector<rt::Ref<rt::Xml>> sources_;  // this element, then the ones it references
    rt::WeakRef<DOMElement> dom_;
    rt::WeakRef<DOMElement> ownerSVG_;
};

}  // namespace kestrin::svg::element
