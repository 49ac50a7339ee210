// The drawing walk as targets receive it: call order, fills and strokes, filters and the
// walk state that entry points keep or reset.
#include <gtest/gtest.h>

#include "../RecordingGfx.hpp"
#include "RenderSupport.hpp"
#include "kit/display/Graphics.hpp"
#include "svg/element/Image.hpp"
#include "svg/element/Text.hpp"
#include "svg/gfx/BitmapFill.hpp"
#include "svg/gfx/GfxBytes.hpp"
#include "svg/gfx/Image.hpp"

namespace kestrin::svg::test {
namespace {

// The recording target, with the calls that only display targets receive.
class Recorder : public RecordingGfx {
public:
    // When set, geometryOnly() reports true, and the walk then leaves out beginFill and lineStyle,
    // as the third call-order case expects.
    bool geometry = false;
    // Alpha of each beginBitmapFill in call order, checked against opacity times fill-opacity.
    std::vector<double> bitmapAlphas;
    // Affine of each rendered image in call order; drawn text also arrives here, so the text tests
    // read its tx.
    std::vector<nme::geom::Affine> images;
    std::vector<rt::Object*> texts;

    bool geometryOnly() override { return geometry; }
    void beginBitmapFill(const gfx::BitmapFill& fill) override {
        calls.push_back("beginBitmapFill");
        bitmapAlphas.push_back(fill.get_alpha());
    }
    void renderImage(const gfx::Image& image) override {
        calls.push_back("renderImage");
        images.push_back(image.get_matrix()->affine());
    }
    void renderText(rt::Object* text) override { texts.push_back(text); }
};

// Wraps body in an svg root with the SVG and XLink namespaces, 100 x 100 unless sizes are given.
std::string doc(const std::string& body, int w = 100, int h = 100) {
    return "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' width='" +
           std::to_string(w) + "' height='" + std::to_string(h) + "'>" + body + "</svg>";
}

rt::Ref<SVGRenderer> rendererFor(const std::string& body, int w = 100, int h = 100) {
    return rt::make<SVGRenderer>(parseDocument(doc(body, w, h)));
}

// Cuts each recorded call at its first '(' so the order test compares names only, e.g.
// "size(100,100)" becomes "size".
std::vector<std::string> namesOf(const std::vector<std::string>& calls) {
    std::vector<std::string> names;
    for (const std::string& c : calls) names.push_back(c.substr(0, c.find('(')));
    return names;
}

// With a fill, the first moveTo comes before beginFill, and the path's own moveTo follows it and
// any lineStyle; geometry-only drops the fill, the stroke and that second moveTo, but still ends
// both styles.
TEST(RendererWalk, OnePathFixesTheCallOrder) {
    struct Case {
        bool geometryOnly;
        const char* style;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {false, "", {"size", "moveTo", "beginFill", "moveTo", "lineTo", "endLineStyle", "endFill", "eof"}},
        {false,
         " stroke='red'",
         {"size", "moveTo", "beginFill", "lineStyle", "moveTo", "lineTo", "endLineStyle", "endFill", "eof"}},
        {true, " stroke='red'", {"size", "moveTo", "lineTo", "endLineStyle", "endFill", "eof"}},
    };
    for (const Case& c : cases) {
        auto renderer = rendererFor(std::string("<path d='M1 2 L3 4'") + c.style + "/>");
        auto target = rt::make<Recorder>();
        target->geometry = c.geometryOnly;
        renderer->iterate(target);
        EXPECT_EQ(namesOf(target->calls), c.names) << c.style << (c.geometryOnly ? " geometry only" : "");
    }
}

// Neither a path with no d nor one with an empty d emits a call, and the group around the second
// adds none, so only size and eof remain.
TEST(RendererWalk, PathWithoutSegmentsDrawsNothing) {
    auto target = rt::make<Recorder>();
    rendererFor("<path/><g><path d=''/></g>")->iterate(target);
    EXPECT_EQ(target->calls, (std::vector<std::string>{"size(100,100)", "eof()"}));
}

// Expected widths match the width times the square root of the absolute determinant: scale(2,8)
// gives 4 x sqrt(16) = 16 and scale(-2,2) gives 4 x sqrt(4) = 8; a zero width comes with alpha 0,
// and the two opacities multiply to 0.25.
TEST(RendererWalk, StrokeThicknessScalesByTheAreaFactor) {
    struct Case {
        const char* attributes;
        double thickness, alpha;
    };
    const Case cases[] = {
        {"stroke-width='4'", 4, 1},  // the identity keeps the width
        {"stroke-width='4' transform='scale(2,8)'", 16, 1},
        {"stroke-width='4' transform='scale(-2,2)'", 8, 1},  // a mirror does not make it negative
        {"stroke-width='0'", 0, 0},
        {"stroke-width='2' stroke-opacity='0.5' opacity='0.5'", 2, 0.25},
    };
    for (const Case& c : cases) {
        auto target = rt::make<Recorder>();
        rendererFor(std::string("<path d='M0 0 L1 1' stroke='#0000ff' ") + c.attributes + "/>")->iterate(target);
        std::string expected;
        // Keeps the last lineStyle call the walk recorded.
        for (const std::string& call : target->calls)
            if (call.starts_with("lineStyle")) expected = call;
        char want[128];
        // The prefix covers thickness, colour (0x0000ff is 255) and alpha; the later arguments are
        // left unchecked.
        std::snprintf(want, sizeof want, "lineStyle(%.15g,255,%.15g,", c.thickness, c.alpha);
        EXPECT_TRUE(expected.starts_with(want)) << c.attributes << ": " << expected;
    }
}

// Per the cases, the last three arguments are caps, joins and miter limit: round is 0, butt and
// miter are 1, square and bevel are 2, and the limit falls back to 4.
TEST(RendererWalk, StrokeCarriesCapsJoinsAndMiterLimit) {
    struct Case {
        const char* attributes;
        const char* call;
    };
    const Case cases[] = {
        {"stroke-linecap='square' stroke-linejoin='bevel' stroke-miterlimit='5'", "lineStyle(1,0,1,0,0,2,2,5)"},
        {"stroke-linecap='round' stroke-linejoin='round'", "lineStyle(1,0,1,0,0,0,0,4)"},
        {"", "lineStyle(1,0,1,0,0,1,1,4)"},  // unset: butt caps, miter joins, limit 4
    };
    for (const Case& c : cases) {
        auto target = rt::make<Recorder>();
        rendererFor(std::string("<path d='M0 0 L1 1' stroke='#000000' ") + c.attributes + "/>")->iterate(target);
        EXPECT_NE(std::find(target->calls.begin(), target->calls.end(), c.call), target->calls.end()) << c.attributes;
    }
}

// 0xff0000 is 16711680, and fill-opacity 0.5 times opacity 0.5 gives alpha 0.25.
TEST(RendererWalk, SolidFillAlphaIsFillOpacityTimesOpacity) {
    auto target = rt::make<Recorder>();
    rendererFor("<rect width='4' height='4' fill='#ff0000' fill-opacity='0.5' opacity='0.5'/>")->iterate(target);
    EXPECT_NE(std::find(target->calls.begin(), target->calls.end(), "beginFill(16711680,0.25)"), target->calls.end());
}

// The filter sees each path's id with the ids of the groups above it, the root and unnamed groups
// as null; it is never asked about groups themselves, and only b passes.
TEST(RendererWalk, FilterSkipsLeavesWhileGroupsStillEnterThePath) {
    auto renderer = rendererFor("<g id='outer'><g><path id='a' d='M0 0 L1 1'/></g><path id='b' d='M5 5 L6 6'/></g>");
    std::vector<std::string> seen;
    auto filter = rt::makeFunction(2, [&seen](rt::Args a) -> rt::Dynamic {
        std::string groups;
        for (const rt::Dynamic& g : rt::arg(a, 1).as<rt::Array>()->items()) groups += rt::toString(g).str() + "/";
        seen.push_back(groups + rt::toString(rt::arg(a, 0)).str());
        return rt::Dynamic(rt::toString(rt::arg(a, 0)) == "b");
    });
    auto target = rt::make<Recorder>();
    renderer->iterate(target, rt::Dynamic(filter));
    EXPECT_EQ(seen, (std::vector<std::string>{"null/outer/null/a", "null/outer/b"}));
    // Only b is drawn: its start point is recorded for both moveTo calls, then lineTo 6,6.
    EXPECT_EQ(target->points, (std::vector<std::pair<double, double>>{{5, 5}, {5, 5}, {6, 6}}));
}

// Without a filter, the group whose id starts with '.' is left out, so the extent starts at 10; an
// accept-all filter brings it back, giving x 0 and width 20 - 0 = 20.
TEST(RendererWalk, DotGroupsAreSkippedOnlyWithoutAFilter) {
    auto renderer = rendererFor("<g id='.scale9'><path d='M0 0 L1 1'/></g><path d='M10 10 L20 20'/>");
    rt::Ref<nme::Rectangle> plain = renderer->getExtent();
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->x, 10);
    auto all = rt::makeFunction(2, [](rt::Args) -> rt::Dynamic { return rt::Dynamic(true); });
    rt::Ref<nme::Rectangle> filtered = renderer->getExtent(nullptr, rt::Dynamic(all));
    ASSERT_TRUE(filtered);
    EXPECT_EQ(filtered->x, 0);
    EXPECT_EQ(filtered->width, 20);
}

TEST(RendererWalk, ExtentAndMatchingRect) {
    auto renderer = rendererFor(
        "<g id='icon-a'><rect x='10' y='20' width='5' height='5'/></g>"
        "<g id='other'><rect x='50' y='50' width='10' height='10'/></g>");
    // Scale 2, then shift x by 1: rect x 10 maps to 21 and the other rect's right edge 60 to 121,
    // so the width is 100.
    auto m = rt::make<nme::Matrix>(2, 0, 0, 2, 1, 0);
    rt::Ref<nme::Rectangle> all = renderer->getExtent(m.get());
    ASSERT_TRUE(all);
    EXPECT_EQ(all->x, 21);
    EXPECT_EQ(all->width, 100);
    // The pattern matches group icon-a; with no matrix, its rect comes back in document units.
    rt::Ref<nme::Rectangle> icon = renderer->getMatchingRect(rt::make<rt::EReg>(rt::String("^icon"), rt::String("")));
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->x, 10);
    EXPECT_EQ(icon->y, 20);
    EXPECT_EQ(icon->width, 5);
    // An empty document has no extent and gives null.
    EXPECT_FALSE(rendererFor("")->getExtent());
}

TEST(RendererWalk, FindTextFindsTheFirstText) {
    auto renderer = rendererFor("<rect width='5' height='5'/><text x='1' y='20' id='t1'>One</text><text>Two</text>");
    // The first text in document order wins; the rect before it is passed over.
    rt::Ref<element::Text> found = renderer->findText();
    ASSERT_TRUE(found);
    EXPECT_EQ(found->text, "One");
    EXPECT_FALSE(rendererFor("<rect width='5' height='5'/>")->findText());
}

TEST(RendererWalk, PatternFillTakesOpacityAndFillOpacityAndImagesScaleToTheirBox) {
    auto data =
        parseDocument(doc("<rect id='r' width='4' height='4' opacity='0.5' fill-opacity='0.2'/>"
                          "<image id='i' x='3' y='4' width='100' height='50'/>"
                          "<image id='n' x='3' y='4' width='100' height='50' preserveAspectRatio='none'/>"));
    auto renderer = rt::make<SVGRenderer>(data);
    DOMElement* root = data->getRoot();
    auto* rect = dynamic_cast<element::PathBase*>(root->childAt(0)->element.get());
    auto* image = dynamic_cast<element::Image*>(root->childAt(1)->element.get());
    auto* stretched = dynamic_cast<element::Image*>(root->childAt(2)->element.get());
    ASSERT_TRUE(rect && image && stretched);
    auto pattern = rt::make<gfx::BitmapFill>();
    pattern->bitmapData = rt::make<nme::BitmapData>(2, 2, true, 0xff000000u);
    // The fill and both bitmaps are replaced on the parsed elements before iterate, which reads
    // them as set here.
    rect->fill = FillType::bitmap(pattern);
    image->bitmapData = rt::make<nme::BitmapData>(200, 200, true, 0xff000000u);
    stretched->bitmapData = image->bitmapData;
    auto target = rt::make<Recorder>();
    renderer->iterate(target);
    ASSERT_EQ(target->bitmapAlphas.size(), 1u);
    // Opacity 0.5 times fill-opacity 0.2 gives the pattern alpha 0.1.
    EXPECT_DOUBLE_EQ(target->bitmapAlphas[0], 0.1);
    ASSERT_EQ(target->images.size(), 2u);
    // By default the bitmap keeps its aspect, whole and centred in the box.
    EXPECT_EQ(target->images[0].a, 0.25);
    EXPECT_EQ(target->images[0].d, 0.25);
    EXPECT_EQ(target->images[0].tx, 28);
    EXPECT_EQ(target->images[0].ty, 4);
    // "none" stretches it to the box.
    EXPECT_EQ(target->images[1].a, 0.5);
    EXPECT_EQ(target->images[1].d, 0.25);
    EXPECT_EQ(target->images[1].tx, 3);
    EXPECT_EQ(target->images[1].ty, 4);
}

// start keeps x 50, and middle moves left by about half what end moves; -1 marks a run where
// nothing reached renderImage.
TEST(RendererWalk, TextAnchorMovesByTheMeasuredWidth) {
    auto xOf = [](const char* anchor) {
        auto target = rt::make<Recorder>();
        rendererFor(std::string("<text x='50' y='30' text-anchor='") + anchor + "'>Wide</text>")->iterate(target);
        return target->images.empty() ? -1.0 : target->images[0].tx;
    };
    double start = xOf("start"), middle = xOf("middle"), end = xOf("end");
    EXPECT_EQ(start, 50);
    EXPECT_LT(end, middle);
    EXPECT_LT(middle, start);
    EXPECT_NEAR(start - middle, (start - end) / 2, 1);
    EXPECT_EQ(xOf("Middle"), 50);  // the comparison is exact
}

// Each flip about 60,60 keeps the glyphs inside the 120 x 120 bitmap; the bounds of pixels whose
// alpha is not zero must stay wider than 20 and taller than 5.
TEST(RendererWalk, MirroredAndTurnedTextStillRenders) {
    for (const char* transform : {"scale(-1,1)", "scale(1,-1)", "scale(-1,-1)"}) {
        std::string body = std::string("<g transform='translate(60,60) ") + transform +
                           "'><text x='0' y='0' font-size='20'>Mirror</text></g>";
        auto renderer = rendererFor(body, 120, 120);
        rt::Ref<nme::BitmapData> bitmap = renderer->renderBitmap();
        auto bounds = bitmap->getColorBoundsRect(0xff000000u, 0, false);
        EXPECT_GT(bounds->width, 20) << transform;
        EXPECT_GT(bounds->height, 5) << transform;
    }
}

// Red sits at 15,15 at scale 1 and at 30,30 at scale 2, both inside the rect from 10 to 30.
TEST(RendererWalk, RenderBitmapSizesByTheScale) {
    auto renderer = rendererFor("<rect x='10' y='10' width='20' height='20' fill='#ff0000'/>", 50, 40);
    struct Case {
        const nme::Rectangle* rect;
        double scale;
        int w, h;
        int redX, redY;
    };
    // A part 10.5 x 5 at scale 2 gives 21 x 10 pixels, with its corner 10,10 at pixel 0,0 inside
    // the red rect.
    auto part = rt::make<nme::Rectangle>(10, 10, 10.5, 5);
    const Case cases[] = {
        {nullptr, 1, 50, 40, 15, 15},
        {nullptr, 2, 100, 80, 30, 30},
        {part.get(), 2, 21, 10, 0, 0},
    };
    for (const Case& c : cases) {
        rt::Ref<nme::BitmapData> bitmap = renderer->renderBitmap(c.rect, c.scale);
        EXPECT_EQ(bitmap->get_width(), c.w);
        EXPECT_EQ(bitmap->get_height(), c.h);
        EXPECT_EQ(bitmap->getPixel32(c.redX, c.redY), 0xffff0000u) << c.scale;
    }
}

// renderScript switches the renderer into script mode; render, getExtent, renderBitmap and iterate
// must still give plain results and leave isScript set.
TEST(RendererWalk, PlainEntryPointsWorkOnAScriptModeRenderer) {
    auto renderer = rendererFor("<rect x='1' y='2' width='3' height='4' fill='#00ff00'/>", 10, 10);
    ASSERT_TRUE(renderer->renderScript());
    ASSERT_TRUE(renderer->isScript);
    auto graphics = rt::make<nme::Graphics>();
    renderer->render(graphics);
    EXPECT_FALSE(graphics->scene().empty());
    ASSERT_TRUE(renderer->getExtent());
    EXPECT_EQ(renderer->getExtent()->height, 4);
    // Pixel 2,3 lies in the rect from 1,2 to 4,6.
    EXPECT_EQ(renderer->renderBitmap()->getPixel32(2, 3), 0xff00ff00u);
    auto target = rt::make<Recorder>();
    renderer->iterate(target);
    EXPECT_EQ(target->calls.back(), "eof()");
    EXPECT_TRUE(renderer->isScript);
}

// An empty group writes only the size record; the replay stops at the end record without an eof
// call, and the source text comes out empty.
TEST(RendererWalk, ByteStreamAndSourceTextOfAnEmptyDocument) {
    rt::Ref<rt::Xml> xml = rt::Xml::parse(rt::String(doc("<g/>", 30, 20)));
    rt::Ref<gfx::GfxBytes> bytes = SVGRenderer::toBytes(xml);
    auto replay = rt::make<Recorder>();
    bytes->iterate(*replay);  // the replay stops at the end record
    EXPECT_EQ(replay->calls, (std::vector<std::string>{"size(30,20)"}));
    EXPECT_EQ(SVGRenderer::toCode(xml)->length(), 0u);
}

TEST(FormatSVG, RenderOffsetsAndScales) {
    auto svg = rt::make<SVG>(rt::String(doc("<rect width='100' height='100' fill='#000000'/>")));
    struct Case {
        double x, y, w, h;
        nme::geom::Box bounds;
    };
    // -1 for width and height keeps the document's 100 x 100, and both sizes given scale it to 50
    // x 25.
    const Case cases[] = {
        {10, 20, -1, -1, {10, 20, 100, 100}},
        {0, 0, 50, 25, {0, 0, 50, 25}},
        {5, 5, 200, -1, {5, 5, 100, 100}},  // one size alone keeps the document's size
    };
    for (const Case& c : cases) {
        auto graphics = rt::make<nme::Graphics>();
        svg->render(graphics, c.x, c.y, c.w, c.h);
        nme::geom::Box b = graphics->localBounds();
        EXPECT_EQ(b.x, c.bounds.x);
        EXPECT_EQ(b.y, c.bounds.y);
        EXPECT_EQ(b.width, c.bounds.width);
        EXPECT_EQ(b.height, c.bounds.height);
    }
    // Zero width and height draw nothing, so the bounds are empty.
    auto nothing = rt::make<nme::Graphics>();
    svg->render(nothing, 0, 0, 0, 0);
    EXPECT_TRUE(nothing->localBounds().isEmpty());
}

// A non-svg root and unclosed markup both throw out of the SVG constructor.
TEST(FormatSVG, ParseErrorsReachTheCaller) {
    EXPECT_ANY_THROW(rt::make<SVG>(rt::String("<html/>")));
    EXPECT_ANY_THROW(rt::make<SVG>(rt::String("<svg")));
}

}  // namespace
}  // namespace kestrin::svg::test
