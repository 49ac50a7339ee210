#pragma once
// format.gfx.GfxScriptSprite: the drawing target of one element in script mode. It draws into a
// new ScriptSprite of its own and becomes the element's iteratedWith link, through which the
// renderer, the element model and the focus manager find the element's sprite.
#include "svg/element/DisplayElement.hpp"
#include "svg/element/ScriptSpriteLink.hpp"
#include "svg/gfx/GfxGraphics.hpp"
#include "svg/render/ScriptSprite.hpp"

namespace kestrin::svg {

class GfxScriptSprite : public gfx::GfxGraphics, public element::ScriptSpriteLink {
    RT_CLASS(GfxScriptSprite)
public:
    // Links itself to the element and marks the element clean.
    explicit GfxScriptSprite(element::DisplayElement& element);

    rt::Ref<ScriptSprite> getSprite() const { return sprite; }

    bool spriteVisible() const override { return sprite->isVisible(); }
    void clearSpriteGraphics() override { sprite->get_graphics()->clear(); }

    rt::Ref<ScriptSprite> sprite;
    bool focusable = false;  // the node is in its document's tab list (FocusManager)

private:
    GfxScriptSprite(element::DisplayElement& element, rt::Ref<ScriptSprite> made);
};

}  // namespace kestrin::svg
