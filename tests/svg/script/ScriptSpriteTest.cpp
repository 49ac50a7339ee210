// The per-element sprite of script mode and its drawing target.
#include <gtest/gtest.h>

#include "kit/display/Stage.hpp"
#include "kit/events/MouseEvent.hpp"
#include "runtime/core/Function.hpp"
#include "svg/element/DisplayElement.hpp"
#include "svg/render/GfxScriptSprite.hpp"

namespace {

using kestrin::svg::DOMElement;
using kestrin::svg::GfxScriptSprite;
using kestrin::svg::ScriptSprite;

// Two bound values of one method of one object, each counting the calls it gets.
struct Counter : rt::Object {
    int calls = 0;
};

TEST(ScriptSprite, SetEventAddsAMethodOnceWhateverTheType) {
    auto sprite = rt::make<ScriptSprite>(nullptr);
    auto counter = rt::make<Counter>();
    // Two distinct function values that stand for the same method of the same object.
    struct Same : rt::Function {
        explicit Same(Counter& c) : rt::Function(1), c_(&c) {}
        rt::Dynamic call(rt::Args) override {
            ++c_->calls;
            return {};
        }
        bool sameIdentity(const rt::Function& o) const override {
            auto* s = dynamic_cast<const Same*>(&o);
            return s && s->c_ == c_;
        }
        Counter* c_;
    };
    rt::Dynamic first(rt::make<Same>(*counter)), second(rt::make<Same>(*counter));
    sprite->setEvent("mouseDown", first);
    sprite->setEvent("mouseDown", second);
    sprite->setEvent("mouseUp", second);  // refused: already set for another type
    EXPECT_EQ(sprite->events->length(), 1u);
    sprite->dispatchEvent(rt::make<nme::MouseEvent>(rt::String("mouseDown")));
    sprite->dispatchEvent(rt::make<nme::MouseEvent>(rt::String("mouseUp")));
    EXPECT_EQ(counter->calls, 1);

    // Removing what was never set changes nothing; removing by an equal value takes it away.
    sprite->removeEvent("mouseDown", rt::Dynamic(rt::makeFunction(1, [](rt::Args) { return rt::Dynamic(); })));
    EXPECT_EQ(sprite->events->length(), 1u);
    EXPECT_TRUE(sprite->hasEventListener("mouseDown"));
    sprite->removeEvent("mouseDown", second);
    EXPECT_EQ(sprite->events->length(), 0u);
    EXPECT_FALSE(sprite->hasEventListener("mouseDown"));
}

TEST(ScriptSprite, VisibleOnlyOnTheStageUnderVisibleParents) {
    auto stage = rt::make<nme::Stage>(20, 20);
    auto outer = rt::make<nme::Sprite>();
    auto sprite = rt::make<ScriptSprite>(nullptr);
    outer->addChild(sprite);
    EXPECT_FALSE(sprite->isVisible());  // not on the stage
    stage->addChild(outer);
    EXPECT_TRUE(sprite->isVisible());
    outer->set_visible(false);
    EXPECT_FALSE(sprite->isVisible());
    outer->set_visible(true);
    sprite->set_visible(false);
    EXPECT_FALSE(sprite->isVisible());
}

TEST(GfxScriptSprite, LinksTheElementAndMarksItClean) {
    auto dom = rt::make<DOMElement>(nullptr, rt::Xml::createElement("rect"));
    auto element = rt::make<kestrin::svg::element::DisplayElement>(dom.get());
    element->isDirty = true;
    auto target = rt::make<GfxScriptSprite>(*element);
    EXPECT_EQ(element->iteratedWith.get(), target.get());
    EXPECT_FALSE(element->isDirty);
    EXPECT_FALSE(target->focusable);
    EXPECT_EQ(target->getSprite()->get_dom(), dom);
    EXPECT_EQ(target->getSprite()->pixelSnapping.str(), "always");
    // Drawing goes into the sprite's own graphics.
    target->beginFill(0xff0000, 1);
    target->moveTo(0, 0);
    target->lineTo(4, 0);
    target->lineTo(4, 4);
    target->endFill();
    EXPECT_DOUBLE_EQ(target->getSprite()->get_width(), 4);
}

}  // namespace
