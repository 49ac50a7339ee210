/*
 * Checks how svg and group containers come out of loading through the Loaded fixture:
 * preserveAspectRatio's scale and offset, viewBox parsing, viewport sizes taken from an enclosing
 * viewBox, svg attributes, composed group transforms and foreignObject's sprite.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "svg/support/SvgFixture.hpp"

namespace kestrin::svg::element {
namespace {

using svgtest::Loaded;

struct Viewport {
    double xRatio, yRatio, tx, ty;
    std::string stored;
};

// Loads a 200 by 100 svg that shows a 100 by 100 viewBox, so the raw scales are 2 across and 1
// down, and returns the resulting ratios, translation and stored alignment text.
Viewport viewport(const std::string& attributes) {
    Loaded doc("<svg id='s' width='200' height='100' viewBox='0 0 100 100' " + attributes + "/>");
    auto& svg = doc.element<SvgGroup>("s");
    return {svg.xAspectRatio, svg.yAspectRatio, svg.matrixTransform->tx, svg.matrixTransform->ty,
            svg.preserveAspectRatio.str()};
}

// Meet takes the smaller scale, 1, leaving 100 of the 200 pixels free: xMid shifts by 50, xMax by
// 100, xMin by 0. Slice takes 2, making the content 200 tall in a 100 viewport, so centring gives
// ty -50; none keeps 2 and 1.
TEST(ContainerElements, AspectRatioAlignment) {
    struct Case {
        const char* attributes;
        double xRatio, yRatio, tx, ty;
        const char* stored;
    } cases[] = {
        {"", 1, 1, 50, 0, "xmidymid"},
        {"preserveAspectRatio='xMidYMid slice'", 2, 2, 0, -50, "xmidymid slice"},
        {"preserveAspectRatio='none'", 2, 1, 0, 0, "none"},
        {"preserveAspectRatio=' XMAXYMAX '", 1, 1, 100, 0, "xmaxymax"},
        {"preserveAspectRatio='xMinYMin'", 1, 1, 0, 0, "xminymin"},
        {"preserveAspectRatio='defer xMinYMin'", 1, 1, 0, 0, "xminymin"},
    };
    // The stored text is lower-cased and trimmed, a leading "defer" is dropped, and no attribute
    // at all stores xmidymid.
    for (const auto& c : cases) {
        auto v = viewport(c.attributes);
        EXPECT_EQ(v.xRatio, c.xRatio) << c.attributes;
        EXPECT_EQ(v.yRatio, c.yRatio) << c.attributes;
        EXPECT_EQ(v.tx, c.tx) << c.attributes;
        EXPECT_EQ(v.ty, c.ty) << c.attributes;
        EXPECT_EQ(v.stored, c.stored) << c.attributes;
    }
}

TEST(ContainerElements, ViewBoxTexts) {
    auto box = [](const char* text) {
        Loaded doc(std::string("<svg id='s' width='10' height='10' viewBox='") + text + "'/>");
        auto& v = *doc.element<SvgGroup>("s").viewBox;
        return std::vector<double>{v.x, v.y, v.width, v.height};
    };
    EXPECT_EQ(box("0,0,100,50"), (std::vector<double>{0, 0, 100, 50}));
    EXPECT_EQ(box("0 0 100 50"), (std::vector<double>{0, 0, 100, 50}));
    // White space of any kind and length parts the numbers, as a comma does.
    EXPECT_EQ(box("0 0  100\t\n 50"), (std::vector<double>{0, 0, 100, 50}));
    EXPECT_EQ(box(" 0, 0 100 ,50 "), (std::vector<double>{0, 0, 100, 50}));
    // Three numbers leave the height NaN.
    EXPECT_TRUE(std::isnan(box("0 0 100")[3]));
    // Without a viewBox the box takes the svg's own width and height.
    Loaded none("<svg id='s' width='30' height='20'/>");
    auto& v = *none.element<SvgGroup>("s").viewBox;
    EXPECT_EQ(v.width, 30);
    EXPECT_EQ(v.height, 20);
}

// The outer svg takes the fixture's 400 by 300; an inner svg with no size falls back to the outer
// viewBox, 80 by 60, and 50% is 40 of it, while the DOM width reads back as "100%".
TEST(ContainerElements, ViewportSizesDefaultToTheEnclosingViewBox) {
    Loaded doc("<svg id='outer' viewBox='0 0 80 60'><svg id='inner'/><svg id='half' width='50%'/></svg>", nullptr, 400,
               300);
    EXPECT_EQ(doc.element<SvgGroup>("outer").width, 400);
    EXPECT_EQ(doc.element<SvgGroup>("inner").width, 80);
    EXPECT_EQ(doc.element<SvgGroup>("inner").height, 60);
    EXPECT_EQ(doc.element<SvgGroup>("half").width, 40);
    auto width = doc.element<SvgGroup>("inner").getDOMWidth().ref<rt::Anon>()->get("baseVal").ref<rt::Anon>();
    EXPECT_EQ(rt::toString(width->get("valueAsString")), "100%");
    EXPECT_EQ(width->get("value").asFloat(), 80);
}

TEST(ContainerElements, SvgAttributesAndIds) {
    Loaded doc(
        "<svg id='root' x='5' cacheAsBitmap='TRUE'><svg id='s' inkscape:label='label' cacheAsBitmap='true'/>"
        "<use xlink:href='#nothing'/></svg>");
    auto& root = doc.element<SvgGroup>("root");
    // cacheAsBitmap is set only by the lower-case text "true", and inkscape:label serves as the id
    // the nested svg is found by.
    EXPECT_FALSE(root.cacheAsBitmap);
    EXPECT_EQ(root.x, 5);
    EXPECT_TRUE(doc.element<SvgGroup>("label").cacheAsBitmap);
    // The outermost svg has no parent node: a changed x goes to the base class.
    doc.node("root").xml->set("x", "9");
    // setAttribute leaves x at the loaded 5 even though the xml now says 9; the use whose href
    // names no element gets an empty id.
    root.setAttribute("x");
    EXPECT_EQ(root.x, 5);
    EXPECT_EQ(doc.svg->getRoot()->childAt(1)->id, "");
}

TEST(ContainerElements, GroupTransformsAndTheirSecondLoad) {
    Loaded doc(
        "<svg><g id='g' transform='translate(3,4) scale(2)'><g id='inner' transform='translate(1,0)'/></g></svg>");
    auto& inner = *doc.element<Group>("inner").matrixTransform;
    EXPECT_EQ(inner.tx, 5);  // 3 + 2 * 1
    EXPECT_EQ(inner.a, 2);
    // A group whose parent is no display element builds on its own matrix.
    auto lone = rt::make<DOMElement>(nullptr, rt::Xml::parse("<g transform='translate(1,1)'/>")->firstElement());
    auto group = rt::make<Group>(*doc.svg, lone.get());
    // Loading twice applies translate(1,1) again on top of the first result, so tx goes 1 then 2.
    group->load();
    group->load();
    EXPECT_EQ(group->matrixTransform->tx, 2);
}

TEST(ContainerElements, ForeignObjectSpriteAndWindow) {
    Loaded doc("<svg><foreignObject id='f' x='1' width='20' height='10'><rect id='inside'/></foreignObject></svg>");
    auto& fo = doc.element<ForeignObject>("f");
    EXPECT_EQ(fo.width, 20);
    // get_sprite gives the same sprite on every call; the window's getForeignObjectSprite returns
    // it for the foreignObject's node and null for the root, and ids inside the foreignObject are
    // not indexed.
    EXPECT_EQ(&fo.get_sprite(), &fo.get_sprite());
    auto getSprite = doc.svg->mWindow->get("getForeignObjectSprite").ref<rt::Function>();
    EXPECT_EQ((*getSprite)(rt::Dynamic(rt::Ref<DOMElement>(&doc.node("f")))).as<nme::Sprite>(), &fo.get_sprite());
    EXPECT_TRUE((*getSprite)(rt::Dynamic(doc.svg->mRoot)).isNull());
    EXPECT_FALSE(doc.svg->mDocument->getElementById("inside"));
}

}  // namespace
}  // namespace kestrin::svg::element
