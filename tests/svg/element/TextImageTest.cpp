#include <gtest/gtest.h>

#include "svg/support/SvgFixture.hpp"

namespace kestrin::svg::element {
namespace {

using svgtest::Loaded;

std::vector<std::string> fonts(const char* text) {
    std::vector<std::string> out;
    for (const auto& f : Text::parseFontFamily(text)) out.push_back(f.str());
    return out;
}

TEST(TextElements, FontFamilies) {
    using V = std::vector<std::string>;
    EXPECT_EQ(fonts("Arial, sans-serif"), (V{"Arial", "_sans"}));
    EXPECT_EQ(fonts("'Times New Roman', serif"), (V{"Times New Roman", "_serif"}));
    EXPECT_EQ(fonts("SANS-SERIF"), (V{"_sans"}));
    EXPECT_EQ(fonts("\"Mono', monospace"), (V{"Mono", "_typewriter"}));
    EXPECT_EQ(fonts(","), V{});
}

TEST(TextElements, ContentAndMeasure) {
    Loaded doc(
        "<svg><text id='t' x='10' y='50'>A<![CDATA[B]]>C</text><text id='blank'>   </text>"
        "<text id='plain'>Hello</text></svg>");
    auto& t = doc.element<Text>("t");
    EXPECT_EQ(t.text, "AB");
    EXPECT_EQ(doc.element<Text>("blank").text, "   ");
    auto& plain = doc.element<Text>("plain");
    EXPECT_GT(plain.offsetWidth, 0);
    EXPECT_GT(plain.offsetHeight, 0);
    EXPECT_EQ(doc.node("plain").getBBox().ref<rt::Anon>()->get("width").asInt(), plain.offsetWidth);
    auto box = t.getBBox().ref<rt::Anon>();
    EXPECT_EQ(box->get("x").asFloat(), 10);
    EXPECT_EQ(box->get("y").asFloat(), 50 - t.offsetHeight);
    EXPECT_EQ(box->get("height").asInt(), t.offsetHeight);
}

TEST(TextElements, TspansBecomeRunsAndCommentsArePassedOver) {
    Loaded doc(
        "<svg><text id='t' x='5' y='9' fill='#ff0000' font-size='10' opacity='0.5'>\n  a<!-- c -->b  "
        "<tspan fill='none' x='20' dy='3' font-size='2em'>c</tspan><tspan font-weight='bold' "
        "fill-opacity='0.5'> d </tspan></text></svg>");
    auto& t = doc.element<Text>("t");
    EXPECT_EQ(t.text.str(), "\n  ab  c d ");  // every character, as written
    ASSERT_EQ(t.runs.size(), 4u);
    const char* texts[] = {"a", "b ", "c", " d"};  // white space collapsed as drawn
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(t.runs[i].text.str(), texts[i]) << i;
    EXPECT_EQ(t.runs[0].format->color.asInt(), 0xff0000);
    EXPECT_DOUBLE_EQ(t.runs[0].alpha, 0.5);
    EXPECT_FALSE(t.runs[2].filled);
    EXPECT_EQ(t.runs[2].x, 20);
    EXPECT_EQ(t.runs[2].dy, 3);
    EXPECT_EQ(t.runs[2].format->size.asFloat(), 20);
    EXPECT_FALSE(t.runs[3].x.has_value());
    EXPECT_TRUE(t.runs[3].format->bold.asBool());
    EXPECT_DOUBLE_EQ(t.runs[3].alpha, 0.25);
}

// Each character takes its turn from the innermost rotate list over it, by its place in that
// element's characters; a list's last item turns all the element's characters past its end.
TEST(TextElements, RotateListsTurnEachCharacter) {
    struct Case {
        const char* content;
        std::vector<std::pair<std::string, double>> runs;  // text and turn, as drawn
    };
    const Case cases[] = {
        {"<text id='t' rotate='0 20 40'>ABCDE</text>", {{"A", 0}, {"B", 20}, {"C", 40}, {"D", 40}, {"E", 40}}},
        {"<text id='t' rotate='0'>ABC</text>", {{"ABC", 0}}},
        // The span's list wins for its characters, which still count in the text's list.
        {"<text id='t' rotate='10 20 30 40 50 60'>AB<tspan rotate='-5'>CD</tspan>EF</text>",
         {{"A", 10}, {"B", 20}, {"C", -5}, {"D", -5}, {"E", 50}, {"F", 60}}},
        // A span without a list takes the text's; unturned characters stay together.
        {"<text id='t' rotate='0 0 90'>AB<tspan fill='red'>CD</tspan></text>", {{"AB", 0}, {"C", 90}, {"D", 90}}},
        {"<text id='t'>A<tspan rotate='30 0'>BCD</tspan>E</text>", {{"A", 0}, {"B", 30}, {"CD", 0}, {"E", 0}}},
        // Collapsed white space takes no turn of its own.
        {"<text id='t' rotate='5 10 15'>  A   B</text>", {{"A", 5}, {" ", 10}, {"B", 15}}},
    };
    for (const Case& c : cases) {
        Loaded doc(std::string("<svg>") + c.content + "</svg>");
        auto& t = doc.element<Text>("t");
        std::vector<std::pair<std::string, double>> runs;
        for (const TextRun& run : t.runs) runs.emplace_back(run.text.str(), run.rotate);
        EXPECT_EQ(runs, c.runs) << c.content;
    }
}

// A textPath's characters are runs of one character each on its path, the first saying where
// the text starts; a textPath that names no element by "#" sets nothing.
TEST(TextElements, TextPathCharactersRunAlongTheirPath) {
    Loaded doc(
        "<svg><path id='p' d='M0,0 L100,0'/><text id='t'>a <textPath xlink:href='#p' startOffset='25%'>bc"
        "<tspan fill='red'>d</tspan></textPath>e<textPath href='p'>f</textPath><textPath href='#p'>g"
        "</textPath></text></svg>");
    auto& t = doc.element<Text>("t");
    struct Expected {
        const char* text;
        const char* path;
        std::optional<double> start;
    };
    const Expected expected[] = {{"a ", nullptr, {}}, {"b", "p", 0.25},   {"c", "p", {}},
                                 {"d", "p", {}},      {"e", nullptr, {}}, {"g", "p", 0}};
    ASSERT_EQ(t.runs.size(), std::size(expected));
    for (size_t i = 0; i < t.runs.size(); ++i) {
        const TextRun& run = t.runs[i];
        const Expected& e = expected[i];
        EXPECT_EQ(run.text.str(), e.text) << i;
        EXPECT_EQ(run.path.isNull() ? std::string("-") : run.path.str(), e.path ? e.path : "-") << i;
        EXPECT_EQ(run.pathStart.has_value(), e.start.has_value()) << i;
        if (run.pathStart && e.start) {
            EXPECT_EQ(run.pathStart->offset, *e.start) << i;
        }
    }
    EXPECT_TRUE(t.runs[1].pathStart->share);
    EXPECT_FALSE(t.runs[5].pathStart->share);
}

// In vertical text each upright character (ideographs, kana, hangul, fullwidth forms) is a run
// of its own, its marks with it; the rest stay together, turned with the line. The orientation
// properties set an element's characters all one way.
TEST(TextElements, UprightCharactersOfVerticalTextStandAlone) {
    struct Case {
        const char* content;
        const char* runs;  // each run's text, upright ones in brackets
    };
    const Case cases[] = {
        {"<text id='t' writing-mode='vertical-rl'>日本 Text 「漢」</text>", "[日][本] Text 「[漢]」"},
        {"<g writing-mode='tb'><text id='t'>한글ＡＢab</text></g>", "[한][글][Ａ][Ｂ]ab"},
        // A combining mark or a joined character stays with the one before.
        {"<text id='t' writing-mode='tb'>か\u3099e\u0301👩\u200D💻</text>", "[か\u3099]e\u0301[👩\u200D💻]"},
        {"<text id='t' writing-mode='tb'>漢<tspan glyph-orientation-vertical='90deg'>字か</tspan>"
         "<tspan text-orientation='upright'>AB</tspan><tspan glyph-orientation-vertical='0'>C</tspan></text>",
         "[漢]字か[A][B][C]"},
        // text-orientation wins over glyph-orientation-vertical; values not known are mixed.
        {"<text id='t' writing-mode='tb' text-orientation='sideways' glyph-orientation-vertical='0'>漢A"
         "<tspan glyph-orientation-vertical='45deg' text-orientation='none'>字</tspan></text>",
         "漢A[字]"},
        // Horizontal text and text along a path are not cut.
        {"<text id='t' writing-mode='lr'>漢字</text>", "漢字"},
        {"<path id='p' d='M0,0 H100'/><text id='t' writing-mode='tb'><textPath href='#p'>漢字</textPath></text>",
         "漢字"},
    };
    for (const Case& c : cases) {
        Loaded doc(std::string("<svg>") + c.content + "</svg>");
        auto& t = doc.element<Text>("t");
        std::string runs;
        for (const TextRun& run : t.runs) runs += run.upright ? "[" + run.text.str() + "]" : run.text.str();
        EXPECT_EQ(runs, c.runs) << c.content;
    }
    // A run's own position and shifts stay with its first piece.
    Loaded doc("<svg><text id='t' writing-mode='tb' x='5' y='6'><tspan dx='2' dy='3'>漢字A</tspan></text></svg>");
    const std::vector<TextRun>& runs = doc.element<Text>("t").runs;
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].dx, 2);
    EXPECT_EQ(runs[0].dy, 3);
    EXPECT_EQ(runs[1].dx + runs[1].dy + runs[2].dx + runs[2].dy, 0);
}

TEST(TextElements, StyleDefaultsAndFormat) {
    Loaded doc(
        "<svg><text id='d'>x</text><text id='n' fill='none' font-family='Serif' font-size='20' "
        "text-anchor='middle' letter-spacing='2'>x</text><g fill='#00ff00'><text id='g'>x</text></g></svg>");
    auto& d = doc.element<Text>("d");
    EXPECT_EQ(d.font_size, 12);
    EXPECT_EQ(rt::toString(d.textFormat->font), "_sans");
    EXPECT_EQ(d.textFormat->color.asInt(), 0);
    EXPECT_EQ(d.text_anchor, "start");
    EXPECT_EQ(d.alignment_baseline, "auto");
    auto& n = doc.element<Text>("n");
    EXPECT_EQ(n.fill.kind, FillType::FillNone);
    EXPECT_TRUE(n.textFormat->color.isNull());
    EXPECT_EQ(rt::toString(n.textFormat->font), "_serif");
    EXPECT_EQ(n.textFormat->size.asFloat(), 20);
    EXPECT_EQ(n.textFormat->letterSpacing.asFloat(), 2);
    EXPECT_EQ(n.text_anchor, "middle");
    EXPECT_EQ(doc.element<Text>("g").textFormat->color.asInt(), 0x00ff00);
}

TEST(TextElements, PositionChangesAtOnceStylesAtTheNextLoad) {
    Loaded doc("<svg><text id='t' x='1' font-size='10'>x</text></svg>");
    auto& t = doc.element<Text>("t");
    auto& node = doc.node("t");
    node.xml->set("x", "7");
    node.xml->set("font-size", "30");
    t.setAttribute("x");
    t.setAttribute("font-size");
    EXPECT_EQ(t.x, 7);
    EXPECT_EQ(t.font_size, 10);
    t.load();
    EXPECT_EQ(t.font_size, 30);
}

TEST(ImageElements, BoxAndReference) {
    Loaded doc(
        "<svg><image id='i' x='1' y='2' width='30' xlink:href=' pic.png '/>"
        "<image id='inline' xlink:href='data:image/png;base64,AAAA'/></svg>");
    auto& img = doc.element<Image>("i");
    EXPECT_EQ(img.href, "pic.png");
    EXPECT_FALSE(img.isString);
    auto box = doc.node("i").getBBox().ref<rt::Anon>();
    EXPECT_EQ(box->get("width").asFloat(), 30);
    EXPECT_EQ(box->get("y").asFloat(), 2);
    EXPECT_EQ(box->get("height").asFloat(), 0);
    EXPECT_TRUE(doc.element<Image>("inline").isString);
    EXPECT_TRUE(doc.element<Image>("inline").href.isNull());

    auto lone = rt::make<DOMElement>(nullptr, rt::Xml::parse("<image x='4' width='5'/>")->firstElement());
    auto detached = rt::make<Image>(*doc.svg, lone.get());
    detached->setAttribute("x");
    detached->setAttribute("width");
    EXPECT_EQ(detached->x, 0);
    EXPECT_EQ(detached->width, 5);
}

}  // namespace
}  // namespace kestrin::svg::element
