// Documents nested as deep as loading takes them, drawn in script mode: one sprite a level, whose
// bounds, redraws and hit tests reach the innermost without running out of stack; deeper ones
// are refused when they load.
#include <gtest/gtest.h>

#include "ScriptDocument.hpp"
#include "runtime/core/Error.hpp"

namespace {

std::string nestedGroups(int depth) {
    std::string text = "<svg xmlns='http://www.w3.org/2000/svg' width='100' height='100'>";
    for (int i = 0; i < depth; ++i) text += "<g>";
    text += "<rect x='10' y='10' width='50' height='40' fill='#ff0000'/>";
    for (int i = 0; i < depth; ++i) text += "</g>";
    return text + "</svg>";
}

TEST(ScriptModeDepth, TheDeepestLoadableNestingMeasuresRedrawsAndHitsAsAShallowOne) {
    ScriptDocument shallow(nestedGroups(1));
    ScriptDocument deep(nestedGroups(kestrin::svg::SVGData::kMaxNesting - 2));
    deep.renderer->reRenderScript();
    for (ScriptDocument* doc : {&shallow, &deep}) {
        nme::DisplayObject* inner = doc->root.get();
        int levels = 0;
        while (auto* sprite = dynamic_cast<nme::Sprite*>(inner)) {
            if (sprite->get_numChildren() == 0) break;
            inner = sprite->getChildAt(sprite->get_numChildren() - 1).get();
            ++levels;
        }
        EXPECT_GE(levels, doc == &deep ? kestrin::svg::SVGData::kMaxNesting - 2 : 1);
        EXPECT_NEAR(inner->get_width(), 50, 1e-6);
        EXPECT_TRUE(doc->root->hitTestPoint(30, 30, true));
    }
    EXPECT_DOUBLE_EQ(deep.root->get_width(), shallow.root->get_width());
    EXPECT_EQ(deep.root->hitTestPoint(80, 80, true), shallow.root->hitTestPoint(80, 80, true));
}

TEST(ScriptModeDepth, DeeperDocumentsAreRefusedWhenTheyLoad) {
    std::string thrown;
    try {
        ScriptDocument doc(nestedGroups(10000));
    } catch (const rt::Thrown& e) {
        thrown = rt::toString(e.value()).str();
    }
    EXPECT_EQ(thrown, "SVG elements nested too deeply");
}

}  // namespace
