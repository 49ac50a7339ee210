#include "svg/element/ClipPath.hpp"

#include "svg/TextNumbers.hpp"

namespace kestrin::svg::element {

void ClipPath::load() {
    // Without a display parent a group keeps its matrix: a reload starts again from none.
    matrixTransform = rt::make<nme::Matrix>();
    Group::load();
    const rt::Xml* node = xml();
    boundingBoxUnits =
        node && node->exists("clipPathUnits") && trimmed(node->get("clipPathUnits")) == "objectBoundingBox";
}

}  // namespace kestrin::svg::element
