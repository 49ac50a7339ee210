// Keyboard focus of a document drawn in script mode: the tab list, moving along it with wrap,
// dropping entries that left the stage, "focusout", and the focus rectangle.
#include <gtest/gtest.h>

#include "ScriptDocument.hpp"
#include "kit/display/Graphics.hpp"
#include "svg/element/DisplayEventElement.hpp"
#include "svg/render/GfxScriptSprite.hpp"

namespace {

using kestrin::svg::DOMElement;
using kestrin::svg::GfxScriptSprite;

// A, B and C each carry one of onfocusout, onfocus and onfocusin, and plain carries none, so only
// the three enter the tab list. A's handler appends the target id, event type and bubbles to the
// global log.
const char* kThree = R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100">
  <rect id="A" x="0" y="0" width="10" height="10" onfocusout="log = (log or '') .. 'out:' .. evt.target.id .. ':' .. evt.type .. ':' .. tostring(evt.bubbles) .. ';'"/>
  <rect id="plain" x="20" y="0" width="10" height="10"/>
  <rect id="B" x="40" y="0" width="10" height="10" onfocus="x = 1"/>
  <rect id="C" x="60" y="20" width="30" height="20" onfocusin="x = 2"/>
</svg>)svg";

// Id of the focused element, or "none" when nothing has focus.
std::string activeId(ScriptDocument& d) {
    auto a = d.focus().get_activeDOMElement();
    return a ? a->id.str() : "none";
}

// The GfxScriptSprite that the walk drew the element with, taken from the element's iteratedWith.
GfxScriptSprite& targetOf(ScriptDocument& d, const char* id) {
    auto* e = dynamic_cast<kestrin::svg::element::DisplayElement*>(d.node(id)->element.get());
    return *dynamic_cast<GfxScriptSprite*>(e->iteratedWith.get());
}

// From B, next goes to C, from C it wraps to A, and previous from A wraps back to C; with no
// focus, next picks the first entry and previous the last.
TEST(FocusManager, TabOrderIsTheOrderOfWiringAndWrapsBothWays) {
    ScriptDocument d(kThree);
    auto& list = *d.focus().mDOMTabList;
    ASSERT_EQ(list.length(), 3u);  // the plain rect has no focus handler
    EXPECT_EQ(list.get(0).as<DOMElement>()->id.str(), "A");
    EXPECT_EQ(list.get(2).as<DOMElement>()->id.str(), "C");
    EXPECT_TRUE(targetOf(d, "B").focusable);

    d.focus().nextFocus();  // nothing focused: the first entry
    EXPECT_EQ(activeId(d), "A");
    d.focus().set_activeDOMElement(rt::Ref<DOMElement>(d.node("B")));
    d.focus().nextFocus();
    EXPECT_EQ(activeId(d), "C");
    d.focus().nextFocus();
    EXPECT_EQ(activeId(d), "A");
    d.focus().previousFocus();
    EXPECT_EQ(activeId(d), "C");

    d.focus().set_activeDOMElement(nullptr);
    d.focus().previousFocus();  // nothing focused: the last entry
    EXPECT_EQ(activeId(d), "C");
}

TEST(FocusManager, EntriesOffTheStageAreDroppedAndTheScanGoesOn) {
    ScriptDocument d(kThree);
    // Detaching C's sprite takes it off the stage while it stays in the tab list until the next
    // scan.
    auto cSprite = targetOf(d, "C").getSprite();
    cSprite->parentLink()->removeChild(cSprite);
    d.focus().set_activeDOMElement(rt::Ref<DOMElement>(d.node("B")));
    d.focus().nextFocus();  // C, the last entry, is gone: wraps to A
    EXPECT_EQ(activeId(d), "A");
    // The scan has removed C from the list and cleared its focusable flag.
    EXPECT_EQ(d.focus().mDOMTabList->length(), 2u);
    EXPECT_FALSE(targetOf(d, "C").focusable);
}

// Setting A again, and then setting C, each log a focusout from A, with evt.bubbles true. The
// focus rectangle is parented to the active element's sprite and ignores the mouse.
TEST(FocusManager, FocusOutRunsOnEveryWriteAndTheRectangleFollowsTheFocus) {
    ScriptDocument d(kThree);
    auto& fm = d.focus();
    fm.set_activeDOMElement(rt::Ref<DOMElement>(d.node("A")));
    auto aSprite = targetOf(d, "A").getSprite();
    EXPECT_EQ(fm.mFocusSprite->parentLink(), aSprite.get());
    EXPECT_FALSE(fm.mFocusSprite->mouseEnabled);

    fm.set_activeDOMElement(rt::Ref<DOMElement>(d.node("A")));  // the same node again
    EXPECT_EQ(d.global("log"), "out:A:focusout:true;");
    EXPECT_EQ(fm.mFocusSprite->parentLink(), aSprite.get());

    fm.set_activeDOMElement(rt::Ref<DOMElement>(d.node("C")));
    EXPECT_EQ(d.global("log"), "out:A:focusout:true;out:A:focusout:true;");
    auto cSprite = targetOf(d, "C").getSprite();
    EXPECT_EQ(fm.mFocusSprite->parentLink(), cSprite.get());
    // The rectangle runs along the sprite's own bounds.
    auto bounds = fm.mFocusSprite->getBounds(cSprite.get());
    // Near C's 30 x 20, with 3.5 of slack either way.
    EXPECT_NEAR(bounds->width, 30, 3.5);
    EXPECT_NEAR(bounds->height, 20, 3.5);

    // clearFocus only takes the rectangle off the stage: the active element stays C until set to
    // null, and redrawFocus puts the rectangle back.
    fm.clearFocus();
    EXPECT_EQ(fm.mFocusSprite->parentLink(), nullptr);
    EXPECT_EQ(activeId(d), "C");
    fm.redrawFocus();
    EXPECT_EQ(fm.mFocusSprite->parentLink(), cSprite.get());
    fm.set_activeDOMElement(nullptr);
    EXPECT_EQ(fm.mFocusSprite->parentLink(), nullptr);
}

}  // namespace
