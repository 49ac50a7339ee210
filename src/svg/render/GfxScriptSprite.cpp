/*
 * Builds an element's script-mode drawing target. The public constructor makes a ScriptSprite for
 * the element's DOM node; the GfxGraphics base draws into that sprite's graphics, and the sprite
 * field keeps the sprite itself.
 */
#include "svg/render/GfxScriptSprite.hpp"

#include "runtime/core/ClassBuilder.hpp"

namespace kestrin::svg {

GfxScriptSprite::GfxScriptSprite(element::DisplayElement& element)
    : GfxScriptSprite(element, rt::make<ScriptSprite>(element.get_dom())) {}

GfxScriptSprite::GfxScriptSprite(element::DisplayElement& element, rt::Ref<ScriptSprite> made)
    : gfx::GfxGraphics(made->get_graphics()), sprite(std::move(made)) {
    // Links itself as iteratedWith, where FocusManager finds the sprite.
    element.iteratedWith = rt::Ref<gfx::Gfx>(this);
    element.isDirty = false;
}

RT_REGISTER(GfxScriptSprite, "format.gfx.GfxScriptSprite", [](rt::ClassBuilder<GfxScriptSprite>& b) {
    b.extends<gfx::GfxGraphics>()
        .field<&GfxScriptSprite::sprite>("sprite")
        .field<&GfxScriptSprite::focusable>("focusable")
        .method<&GfxScriptSprite::getSprite>("getSprite");
});

}  // namespace kestrin::svg
