/*
 * Registers Shape as nme.display.Shape: a DisplayObject with a default constructor and a graphics
 * getter.
 */
#include "kit/display/Shape.hpp"

#include "runtime/core/ClassBuilder.hpp"

namespace nme {

RT_REGISTER(Shape, "nme.display.Shape", [](rt::ClassBuilder<Shape>& b) {
    b.extends<DisplayObject>().constructor<>().property<&Shape::get_graphics>("graphics");
});

}  // namespace nme
