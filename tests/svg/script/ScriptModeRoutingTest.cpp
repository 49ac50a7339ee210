// Script mode without a window: the listeners each element gets, a second render that reuses
// the sprites, presses that move the focus, and the document-wide press that clears it.
#include <gtest/gtest.h>

#include "ScriptDocument.hpp"
#include "kit/events/MouseEvent.hpp"
#include "svg/element/DisplayEventElement.hpp"
#include "svg/render/GfxScriptSprite.hpp"

namespace {

using kestrin::svg::ScriptSprite;

ScriptSprite& spriteOf(ScriptDocument& d, const char* id) {
    auto* e = dynamic_cast<kestrin::svg::element::DisplayElement*>(d.node(id)->element.get());
    return *dynamic_cast<kestrin::svg::GfxScriptSprite*>(e->iteratedWith.get())->getSprite();
}

// A press as the kit delivers it: bubbling from the sprite it hit.
void press(ScriptSprite& s) {
    auto e = rt::make<nme::MouseEvent>(rt::String("mouseDown"), true, false, 1, 1);
    s.dispatchEvent(e);
}

const char* kDoc = R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100">
  <rect id="click" x="0" y="0" width="10" height="20" onclick="clicks = (clicks or 0) + 1"/>
  <rect id="both" x="20" y="0" width="10" height="10" onmousedown="log = (log or '') .. 'down;'"
        onfocus="log = (log or '') .. 'focus;'"/>
  <rect id="other" x="40" y="0" width="10" height="10" onfocusin="log = (log or '') .. 'in:other;'"/>
</svg>)svg";

TEST(ScriptModeRouting, EachElementGetsTheListenersItsHandlersAskFor) {
    ScriptDocument d(kDoc);
    auto& click = spriteOf(d, "click");
    EXPECT_EQ(click.events->length(), 1u);
    EXPECT_TRUE(click.hasEventListener("mouseUp"));
    EXPECT_FALSE(click.hasEventListener("mouseDown"));
    EXPECT_EQ(spriteOf(d, "both").events->length(), 2u);  // its handler, then the focus

    // The sizes are what the elements drew, measured before the hit rectangle.
    EXPECT_NEAR(d.renderer->minWidth, 50, 1);
    EXPECT_NEAR(d.renderer->minHeight, 20, 1);
    EXPECT_NEAR(d.root->get_width(), 100, 1);

    // A handler taken away takes its listener with it at the next render; sprites are reused.
    d.node("click")->removeAttribute("onclick");
    d.renderer->refreshDOM();
    ScriptSprite* before = &click;
    d.root->set_cacheAsBitmap(true);
    d.renderer->reRenderScript();
    EXPECT_EQ(&spriteOf(d, "click"), before);
    EXPECT_EQ(click.events->length(), 0u);
    EXPECT_FALSE(click.hasEventListener("mouseUp"));
    EXPECT_EQ(spriteOf(d, "both").events->length(), 2u);  // not added twice
    EXPECT_FALSE(d.root->get_cacheAsBitmap());
}

TEST(ScriptModeRouting, PressesMoveTheFocusOnceAndAPressElsewhereClearsIt) {
    ScriptDocument d(kDoc);
    auto& both = spriteOf(d, "both");
    press(both);
    EXPECT_EQ(d.global("log"), "down;focus;");  // its own handler runs before the focus moves
    EXPECT_EQ(d.focus().get_activeDOMElement().get(), d.node("both"));
    press(both);  // already focused: no second focus event, the target is still noted
    EXPECT_EQ(d.global("log"), "down;focus;down;");
    EXPECT_EQ(d.focus().activeDOMElementMouseTarget.get(), d.node("both"));

    auto onDocument = rt::make<nme::MouseEvent>(rt::String("mouseDown"));
    onDocument->target = rt::Ref<rt::Object>(&both);  // the press that gave the focus, seen from above
    onDocument->currentTarget = d.stage;
    d.renderer->globalMouseDown(*onDocument);
    EXPECT_EQ(d.focus().get_activeDOMElement().get(), d.node("both"));

    auto onStage = rt::make<nme::MouseEvent>(rt::String("mouseDown"));
    onStage->target = d.stage;
    onStage->currentTarget = d.stage;
    d.renderer->globalMouseDown(*onStage);
    EXPECT_FALSE(d.focus().get_activeDOMElement());
    EXPECT_FALSE(d.focus().activeDOMElementMouseTarget);
    EXPECT_EQ(d.focus().mFocusSprite->parentLink(), nullptr);
}

}  // namespace
