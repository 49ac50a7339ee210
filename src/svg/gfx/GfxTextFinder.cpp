/*
 * Registers GfxTextFinder for scripts as a subclass of Gfx, with a no-argument constructor and its
 * text field.
 */
#include "svg/gfx/GfxTextFinder.hpp"

#include "runtime/core/ClassBuilder.hpp"

namespace kestrin::svg::gfx {

RT_REGISTER(GfxTextFinder, "format.gfx.GfxTextFinder", [](rt::ClassBuilder<GfxTextFinder>& b) {
    b.extends<Gfx>().constructor<>().field<&GfxTextFinder::text>("text");
});

}  // namespace kestrin::svg::gfx
