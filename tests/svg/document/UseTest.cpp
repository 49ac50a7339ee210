#include <gtest/gtest.h>

#include "svg/support/SvgFixture.hpp"

namespace kestrin::svg {
namespace {

using element::Use;
using svgtest::Loaded;

// The node of what a resolved use shows: the copy of its target; null while unresolved.
DOMElement* copyOf(const Use* use) { return use && use->container ? use->container->get_dom()->childAt(0) : nullptr; }
Use* useAt(DOMElement* parent, size_t i) {
    return parent && i < parent->childCount() ? dynamic_cast<Use*>(parent->childAt(i)->element.get()) : nullptr;
}

TEST(UseElements, CopyTakesTheUseAttributesAndMatrix) {
    Loaded doc(
        "<svg><defs><rect id='a' x='1' width='4' height='2' fill='blue'/></defs>"
        "<use id='u' xlink:href='#a' fill='red' stroke='green' opacity='0.5' x='30' y='40' "
        "transform='translate(5,6)'/></svg>");
    auto& use = doc.element<Use>("u");
    EXPECT_EQ(use.href, "a");
    EXPECT_EQ(use.x, 30);
    EXPECT_EQ(use.y, 40);
    ASSERT_TRUE(use.container);
    EXPECT_EQ(use.container->matrixTransform.get(), use.matrixTransform.get());
    EXPECT_EQ(use.matrixTransform->tx, 5);
    auto* groupNode = use.container->get_dom();
    EXPECT_EQ(groupNode->parentNode(), nullptr);
    EXPECT_EQ(use.container->get_ownerSVG(), doc.svg->getRoot());
    ASSERT_EQ(groupNode->childCount(), 1u);
    auto& copy = *groupNode->childAt(0);
    EXPECT_EQ(copy.xml->get("fill"), "blue");  // the copy's own attributes win
    EXPECT_EQ(copy.xml->get("stroke"), "green");
    EXPECT_FALSE(copy.xml->exists("opacity"));  // it comes through the group, once
    EXPECT_EQ(copy.xml->get("x"), "1");  // x, y and transform of the use stay on the use
    EXPECT_FALSE(copy.xml->exists("transform"));
    auto* rect = dynamic_cast<element::Rect*>(copy.element.get());
    ASSERT_TRUE(rect);
    EXPECT_EQ(rect->fill.color, 0x0000ff);
    EXPECT_DOUBLE_EQ(rect->alpha, 0.5);
    // The copy keeps its source's REFID and shares its listener maps.
    auto& source = doc.node("a");
    EXPECT_EQ(copy.xml->get("REFID"), source.xml->get("REFID"));
    ASSERT_TRUE(source.referrers);
    EXPECT_EQ(source.referrers->get(0).as<DOMElement>(), &copy);
    EXPECT_EQ(copy.eventsIfMade(), source.eventsIfMade());
    EXPECT_TRUE(copy.eventsIfMade());
}

// A copy matches style rules as its original does where that stands, never as a child of the
// use or of the group that holds the copy; what the use's rules give reaches it by inheritance.
TEST(UseElements, CopiesMatchStyleRulesAsTheirOriginals) {
    Loaded doc(
        "<svg><style>#shapes > rect { fill: #008000 } .row rect:first-child { stroke: #000080 }"
        " g { stroke: #ff0000 } g > rect:last-child { fill: #ff0000 } use { stroke: #ffa500 }"
        " use > rect, svg > rect { fill: #ff00ff }</style>"
        "<defs><g id='shapes' class='row'><rect id='a'/><rect id='b' fill='#0000ff'/><circle/></g></defs>"
        "<use id='ua' xlink:href='#a'/><use id='ub' xlink:href='#b'/><use id='uc' xlink:href='#ub'/></svg>");
    auto rectOf = [&](const char* use) {
        DOMElement* copy = copyOf(&doc.element<Use>(use));
        // Through a use of a use, to the rectangle it shows at last.
        while (copy && dynamic_cast<Use*>(copy->element.get())) copy = copyOf(dynamic_cast<Use*>(copy->element.get()));
        return copy ? dynamic_cast<element::Rect*>(copy->element.get()) : nullptr;
    };
    struct Case {
        const char* use;
        int fill, stroke;
    } cases[] = {
        {"ua", 0x008000, 0x000080},
        {"ub", 0x008000, 0xffa500},
        {"uc", 0x008000, 0xffa500},
    };
    for (const Case& c : cases) {
        element::Rect* rect = rectOf(c.use);
        ASSERT_TRUE(rect) << c.use;
        EXPECT_EQ(rect->fill.color, c.fill) << c.use;
        EXPECT_EQ(rect->stroke_colour, c.stroke) << c.use;
    }
}

TEST(UseElements, UnusableReferencesStayUnresolved) {
    for (const char* use :
         {"<use id='u' xlink:href='a'/>", "<use id='u' href='a'/>", "<use id='u' xlink:href='#missing'/>"}) {
        Loaded doc(std::string("<svg><rect id='a'/>") + use + "</svg>");
        EXPECT_FALSE(doc.element<Use>("u").container) << use;
    }
    // The plain "href" of newer files links as "xlink:href" does.
    Loaded plain("<svg><rect id='a'/><use id='u' href='#a'/></svg>");
    EXPECT_TRUE(plain.element<Use>("u").container);
    Loaded doc("<svg><use xlink:href='#a'/><rect id='a'/></svg>");
    EXPECT_EQ(doc.svg->getRoot()->childAt(0)->id, "");
}

TEST(UseElements, ChainsOfUsesResolve) {
    Loaded doc(
        "<svg><rect id='a'/><use id='b' xlink:href='#a'/><g id='c'><use xlink:href='#b'/></g>"
        "<use id='d' xlink:href='#c'/></svg>");
    // d shows c, whose use shows b, which shows a.
    DOMElement* copyOfC = copyOf(&doc.element<Use>("d"));
    DOMElement* copyOfB = copyOf(useAt(copyOfC, 0));
    auto* useOfA = dynamic_cast<Use*>(copyOfB ? copyOfB->element.get() : nullptr);
    DOMElement* copyOfA = copyOf(useOfA);
    ASSERT_TRUE(copyOfA);
    EXPECT_EQ(copyOfA->type, ElementType::elmRect);
}

// Each of these would copy a use into its own copy for ever; the loader leaves the circular
// reference unresolved and the load ends.
TEST(UseElements, CircularReferencesAreLeftUnresolved) {
    struct Case {
        const char* text;
        const char* id;
    } cases[] = {
        {"<svg><use id='u' xlink:href='#u'/></svg>", "u"},
        {"<svg><g id='g'><rect/><use id='u' xlink:href='#g'/></g></svg>", "u"},
        {"<svg id='root'><use id='u' xlink:href='#root'/></svg>", "u"},
        {"<svg><g id='a'><use id='u' xlink:href='#b'/></g><g id='b'><use id='v' xlink:href='#a'/></g></svg>", "u"},
        {"<svg><g id='a'><use id='u' xlink:href='#b'/></g><g id='b'><use id='v' xlink:href='#a'/></g></svg>", "v"},
        {"<svg><use id='u' xlink:href='#v'/><use id='v' xlink:href='#w'/><use id='w' xlink:href='#u'/></svg>", "w"},
    };
    for (const auto& c : cases) {
        Loaded doc(c.text);
        EXPECT_FALSE(doc.element<Use>(c.id).container) << c.text << " #" << c.id;
    }
}

TEST(UseElements, AUseOfACycleShowsWhatEndsAndStops) {
    // x is outside the cycle a <-> b: it shows a copy of a, in which the copy of u stays unresolved.
    Loaded doc(
        "<svg><defs><g id='a'><rect/><use id='u' xlink:href='#b'/></g><g id='b'><use xlink:href='#a'/></g></defs>"
        "<use id='x' xlink:href='#a'/></svg>");
    DOMElement* copyOfA = copyOf(&doc.element<Use>("x"));
    ASSERT_TRUE(copyOfA);
    EXPECT_EQ(copyOfA->childAt(0)->type, ElementType::elmRect);
    Use* copyOfU = useAt(copyOfA, 1);
    ASSERT_TRUE(copyOfU);
    EXPECT_FALSE(copyOfU->container);
}

TEST(UseElements, ResizeKeepsTheResolvedCopy) {
    Loaded doc("<svg><rect id='a' width='50%'/><use id='u' xlink:href='#a'/></svg>");
    auto* before = doc.element<Use>("u").container->get_dom();
    doc.svg->reSize(100, 100);
    auto& use = doc.element<Use>("u");
    ASSERT_TRUE(use.container);
    EXPECT_EQ(use.container->get_dom(), before);
    auto* rect = dynamic_cast<element::Rect*>(before->childAt(0)->element.get());
    ASSERT_TRUE(rect);
    EXPECT_EQ(rect->width, 50);
}

}  // namespace
}  // namespace kestrin::svg

namespace kestrin::svg {
namespace {

// Ten uses of ten uses of ... would make a billion copies; the copies stop at the document's
// budget and the load ends.
TEST(UseElements, CopiesOfCopiesStopAtTheBudget) {
    std::string text = "<svg><defs><rect id='l0'/>";
    for (int level = 1; level <= 7; ++level) {
        text += "<g id='l" + std::to_string(level) + "'>";
        for (int i = 0; i < 10; ++i) text += "<use xlink:href='#l" + std::to_string(level - 1) + "'/>";
        text += "</g>";
    }
    text += "</defs><use id='top' xlink:href='#l7'/></svg>";
    svgtest::Traces traces;
    svgtest::Loaded doc(text);
    ASSERT_FALSE(traces.lines.empty());
    EXPECT_NE(traces.lines.back().find("Use copies exceed"), std::string::npos) << traces.lines.back();
}

TEST(Loader, DeepNestingIsRefusedWithAnError) {
    std::string deep = "<svg>";
    for (int i = 0; i < 5000; ++i) deep += "<g>";
    for (int i = 0; i < 5000; ++i) deep += "</g>";
    deep += "</svg>";
    EXPECT_EQ(svgtest::thrownText([&] { svgtest::Loaded doc(deep); }), "SVG elements nested too deeply");
    std::string deepDesc = "<svg><desc>";
    for (int i = 0; i < 5000; ++i) deepDesc += "<b>";
    for (int i = 0; i < 5000; ++i) deepDesc += "</b>";
    deepDesc += "</desc></svg>";
    EXPECT_EQ(svgtest::thrownText([&] { svgtest::Loaded doc(deepDesc); }), "SVG elements nested too deeply");
}

}  // namespace
}  // namespace kestrin::svg
