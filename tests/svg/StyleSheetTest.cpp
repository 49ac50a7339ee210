/*
 * Tests StyleSheet, which reads CSS text through add or from an SVG tree's style elements.
 * matching(node) returns the declarations that apply to one element in cascade order: lower
 * specificity first, then source order. valueAt reaches an element by a path of element-child
 * indices and keeps the last matching declaration for a property, so the expected value in each
 * case is the winner. The cases cover selector kinds, ranking, malformed and unsupported syntax,
 * case handling, style element gathering, and limits on rule count and matching work.
 */
#include <gtest/gtest.h>

#include <string>

#include "svg/StyleSheet.hpp"

namespace kestrin::svg {
namespace {

// The value the sheet gives `name` on the element at `path` (child indices from the root), as
// the cascade takes it: the last matching declaration wins.
std::string valueAt(const StyleSheet& sheet, const rt::Xml& root, std::initializer_list<int> path,
                    const std::string& name) {
    // Only element children are counted, so whitespace text between tags does not shift the
    // indices; an index past the end leaves node at the parent.
    const rt::Xml* node = &root;
    for (int i : path) {
        int seen = -1;
        for (const auto& child : node->children())
            if (child->kind() == rt::Xml::Element && ++seen == i) {
                node = child.get();
                break;
            }
    }
    // "-" stands for no declaration of that name matching.
    std::string value = "-";
    for (const StyleSheet::Declaration* d : sheet.matching(*node))
        if (d->name == name) value = d->value;
    return value;
}

// Element paths: {0} g.box, {0,0} rect#r.a.b with kind='x', {0,1} g, {0,1,0} circle.a, {1} rect.b.
const char* const kTree =
    "<svg><g class='box'><rect id='r' class='a b' kind='x'/><g><circle class='a'/></g></g><rect class='b'/></svg>";

TEST(StyleSheetTest, SelectorsMatchAndRankBySpecificityThenOrder) {
    struct Case {
        const char* css;
        std::initializer_list<int> path;
        const char* fill;
    } cases[] = {
        {"rect { fill: red }", {0, 0}, "red"},
        {"rect { fill: red } .a { fill: green }", {0, 0}, "green"},  // class over type
        {".a { fill: green } rect { fill: red }", {0, 0}, "green"},  // whatever the order
        {"#r { fill: blue } .a.b { fill: green }", {0, 0}, "blue"},
        {".a { fill: green } .b { fill: blue }", {0, 0}, "blue"},  // equal rank: the later
        {".a.b { fill: green }", {1}, "-"},  // both classes needed
        {"* { fill: gray }", {0, 1, 0}, "gray"},
        {".box circle { fill: teal }", {0, 1, 0}, "teal"},  // descendant at any depth
        {".box > circle { fill: teal }", {0, 1, 0}, "-"},  // child: one level only
        {"g > rect, circle { fill: teal }", {0, 0}, "teal"},
        {"[kind] { fill: olive }", {0, 0}, "olive"},
        {"[kind=\"y\"] { fill: olive }", {0, 0}, "-"},
        {"svg|rect, rect { fill: red }", {0, 0}, "-"},  // one unreadable selector drops the rule
        {"rect:hover { fill: red } rect { fill: blue }", {0, 0}, "blue"},
        {"rect:first-child { fill: red }", {0, 0}, "red"},
        {"rect:first-child { fill: red }", {1}, "-"},
        {"rect:last-child { fill: red }", {1}, "red"},
        {"g + rect { fill: red }", {1}, "red"},
        {"rect + g { fill: red }", {0, 1}, "red"},
        {"svg ~ rect, circle + rect { fill: red }", {1}, "-"},
        {".box ~ rect { fill: red } g > g ~ rect { fill: blue }", {1}, "red"},
        {"/* rect { fill: red } */ rect { fill: blue }", {0, 0}, "blue"},
        {"@media print { rect { fill: red } } @import 'x.css'; rect { fill: blue }", {0, 0}, "blue"},
        {"<!-- rect { fill: blue } -->", {0, 0}, "blue"},
        {"rect { fill : red ; stroke: black; junk; : none }", {0, 0}, "red"},
        {"rect { fill: red", {0, 0}, "red"},  // an unclosed block ends with the sheet
        {"rect fill: red }", {0, 0}, "-"},
    };
    // Paths start from the svg element.
    rt::Ref<rt::Xml> root = rt::Xml::parse(kTree)->firstElement();
    for (const Case& c : cases) {
        // A fresh sheet per case, so rules from earlier cases cannot leak in.
        StyleSheet sheet;
        sheet.add(c.css);
        EXPECT_EQ(valueAt(sheet, *root, c.path, "fill"), c.fill) << c.css;
    }
}

TEST(StyleSheetTest, ImportantAndNamesAreRead) {
    StyleSheet sheet;
    // An uppercase type selector does not match the lowercase rect, so none of this sheet's
    // declarations apply.
    sheet.add("RECT { FILL: Red !important; Stroke-Width: 2px }");
    rt::Ref<rt::Xml> root = rt::Xml::parse("<svg><rect/></svg>")->firstElement();
    std::vector<const StyleSheet::Declaration*> found = sheet.matching(*root->firstElement());
    ASSERT_EQ(found.size(), 0u) << "type names keep their case";

    StyleSheet lower;
    lower.add("rect { FILL: Red !important; Stroke-Width: 2px }");
    found = lower.matching(*root->firstElement());
    // Property names are lowercased, values keep their case, and !important is taken off the value
    // and kept as a flag.
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0]->name, "fill");
    EXPECT_EQ(found[0]->value, "Red");
    EXPECT_TRUE(found[0]->important);
    EXPECT_EQ(found[1]->name, "stroke-width");
    EXPECT_FALSE(found[1]->important);
}

TEST(StyleSheetTest, StyleElementsAreGatheredInOrder) {
    // The untyped style and the text/css one (with its CDATA, inside defs) are both read in
    // document order; text/other is skipped, so green, read second, wins and blue never takes
    // part.
    rt::Ref<rt::Xml> root = rt::Xml::parse(
                                "<svg><style>rect { fill: red }</style><defs><style type='text/css'><![CDATA[rect { "
                                "fill: green }]]></style>"
                                "<style type='text/other'>rect { fill: blue }</style></defs><rect/></svg>")
                                ->firstElement();
    StyleSheet sheet;
    sheet.addStyleElements(*root);
    // Index 2 skips the style and defs elements to the rect.
    EXPECT_EQ(valueAt(sheet, *root, {2}, "fill"), "green");
}

TEST(StyleSheetTest, HostileSheetsStayBounded) {
    std::string many;
    // Fifty rules past the limit, followed by one the rect would match.
    for (size_t i = 0; i < StyleSheet::kMaxRules + 50; ++i) many += ".c" + std::to_string(i) + "{fill:red}";
    many += "rect{fill:blue}";
    StyleSheet sheet;
    sheet.add(many);
    rt::Ref<rt::Xml> rect = rt::Xml::parse("<rect class='c0'/>")->firstElement();
    // Only .c0 applies: the rect rule arrives after the limit and is dropped with the rest.
    EXPECT_EQ(sheet.matching(*rect).size(), 1u) << "rules past the limit are dropped";

    // A long descendant chain against a deep tree gives up instead of trying every ancestor set.
    std::string deep, chain;
    // 400 nested groups around one rect, against a chain of 30 descendant steps.
    for (int i = 0; i < 400; ++i) deep += "<g>";
    deep += "<rect/>";
    for (int i = 0; i < 400; ++i) deep += "</g>";
    for (int i = 0; i < 30; ++i) chain += "g ";
    StyleSheet slow;
    slow.add(chain + "svg rect { fill: red }");
    rt::Ref<rt::Xml> top = rt::Xml::parse(deep)->firstElement();
    const rt::Xml* leaf = top.get();
    while (leaf->firstElement()) leaf = leaf->firstElement().get();
    // The tree has no svg element, so the right answer is empty either way; the test expects the
    // matcher to finish and return that answer.
    EXPECT_TRUE(slow.matching(*leaf).empty());
}

}  // namespace
}  // namespace kestrin::svg
