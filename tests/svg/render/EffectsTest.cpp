// Masks and filters past what the corpus shows: what is not understood draws the element as it
// is (traced once), and targets that record get the element unmasked and unfiltered.
#include <gtest/gtest.h>

#include "RenderSupport.hpp"
#include "runtime/core/Trace.hpp"

namespace kestrin::svg::test {
namespace {

// Wraps content in a 100 by 60 root; renderOnWhite sizes its bitmap from these, so every pixel the
// tests read must lie within x 0..99 and y 0..59.
std::string document(const std::string& content) {
    return "<svg xmlns='http://www.w3.org/2000/svg' width='100' height='60'>" + content + "</svg>";
}

// Each case draws two red 40-unit squares, at x 0 and x 50, that use the same broken effect. The
// test expects exactly one trace for both, so a broken effect is reported once, not once for each
// element that uses it.
TEST(Effects, WhatIsNotUnderstoodDrawsTheElementAsItIsTracedOnce) {
    struct Case {
        const char* content;
        const char* traced;  // a piece of the one message
    };
    const Case cases[] = {
        {"<filter id='f'><feSwirl/><feGaussianBlur stdDeviation='3'/></filter>"
         "<rect width='40' height='40' fill='#ff0000' filter='url(#f)'/><rect x='50' width='40' height='40' "
         "fill='#ff0000' filter='url(#f)'/>",
         "feSwirl"},
        {"<rect width='40' height='40' fill='#ff0000' filter='url(#none)'/><rect x='50' width='40' height='40' "
         "fill='#ff0000' filter='url(#none)'/>",
         "names no filter"},
        {"<mask id='f'/><rect width='40' height='40' fill='#ff0000' filter='url(#f)'/><rect x='50' width='40' "
         "height='40' fill='#ff0000' filter='url(#f)'/>",
         "names no filter"},
        {"<rect width='40' height='40' fill='#ff0000' style='filter: blur(-2px)'/><rect x='50' width='40' height='40' "
         "fill='#ff0000' style='filter: blur(-2px)'/>",
         "blur(): its radius is not a length"},
        {"<rect width='40' height='40' fill='#ff0000' style='filter: swirl(3)'/><rect x='50' width='40' height='40' "
         "fill='#ff0000' style='filter: swirl(3)'/>",
         "no filter function swirl()"},
        {"<rect width='40' height='40' fill='#ff0000' filter='grayscale(1'/><rect x='50' width='40' height='40' "
         "fill='#ff0000' filter='grayscale(1'/>",
         "not a list of filter functions"},
        {"<rect width='40' height='40' fill='#ff0000' filter='drop-shadow(2px)'/><rect x='50' width='40' height='40' "
         "fill='#ff0000' filter='drop-shadow(2px)'/>",
         "drop-shadow(): it needs an x and y offset"},
    };
    // Each case gets a fresh traced vector and its own handler, so a message from one case cannot
    // be counted in another.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        std::vector<std::string> traced;
        // setTrace returns the handler it replaces. That handler is put back straight after
        // rendering so that the lambda, which holds traced by reference, is not called after
        // traced goes out of scope.
        auto previous =
            rt::setTrace([&](const rt::Dynamic& v, const rt::PosInfos*) { traced.push_back(rt::toString(v).str()); });
        rt::Ref<nme::BitmapData> bitmap = renderOnWhite(document(c.content));
        rt::setTrace(previous);
        // Sharp edges at full colour: nothing of the filter applied.
        for (int x : {1, 20, 39, 51, 89}) EXPECT_EQ(bitmap->getPixel32(x, 1) & 0xFFFFFF, 0xFF0000u) << x;
        // (45, 20) lies in the 10-unit gap between the squares (40..50). White there shows that no
        // blur or shadow spread past the edges.
        EXPECT_EQ(bitmap->getPixel32(45, 20) & 0xFFFFFF, 0xFFFFFFu);
        // ASSERT rather than EXPECT, so traced[0] is never read from an empty vector.
        ASSERT_EQ(traced.size(), 1u);
        EXPECT_NE(traced[0].find(c.traced), std::string::npos) << traced[0];
    }
}

// Targets that record code, and the extent, see the masked red square and the offset green square
// exactly as in the plain document. The mask and filter definitions themselves add no commands.
TEST(Effects, RecordingTargetsGetTheElementUnmaskedAndUnfiltered) {
    const std::string plain =
        "<rect width='40' height='40' fill='#ff0000'/><rect x='50' width='40' height='40' fill='#00ff00'/>";
    const std::string effects =
        "<mask id='m'><rect width='10' height='10' fill='white'/></mask><filter id='f'><feOffset dx='30'/></filter>"
        "<rect width='40' height='40' fill='#ff0000' mask='url(#m)'/>"
        "<rect x='50' width='40' height='40' fill='#00ff00' filter='url(#f)'/>";
    // Joins the commands one per line, so a mismatch in EXPECT_EQ shows as a readable line diff.
    auto code = [](const std::string& content) {
        std::string joined;
        const rt::Ref<rt::Array> commands = SVGRenderer::toCode(rt::Xml::parse(rt::String(document(content))));
        for (const rt::Dynamic& line : commands->items()) joined += rt::toString(line).str() + "\n";
        return joined;
    };
    EXPECT_EQ(code(effects), code(plain));
    // The extent 0..90 is what the two squares cover without effects. The mask, which shows only
    // the top-left 10 units of the red square, does not narrow it.
    rt::Ref<nme::Rectangle> extent = rt::make<SVGRenderer>(parseDocument(document(effects)))->getExtent();
    ASSERT_TRUE(extent);
    EXPECT_DOUBLE_EQ(extent->x, 0);
    EXPECT_DOUBLE_EQ(extent->width, 90);
}

TEST(Effects, ADrawingScaledAfterItsWalkShowsItsEffectsAtTheScaleItLandsAt) {
    // Edges a quarter of a unit in: sharp at four times the size, where a walk-sized bitmap
    // stretched would smear them over four pixels.
    const std::string content =
        "<mask id='m'><rect x='10.25' width='30' height='60' fill='white'/></mask>"
        "<filter id='f' x='0' y='0' width='4' height='1'><feOffset dx='20.25'/></filter>"
        "<rect width='40' height='20' fill='#ff0000' mask='url(#m)'/>"
        "<rect x='50' y='30' width='10' height='20' fill='#0000ff' filter='url(#f)'/>";
    // Scale 4 gives a 400 by 240 bitmap. The mask edge at x 10.25 lands at pixel 41, so 40 is
    // white and 41 red. The blue square at 50 is shifted 20.25 to 70.25, pixel 281, and y 160 is
    // unit 40, inside its 30..50 band. Its filter region is four times its 10-unit width, so it
    // still holds the shifted square.
    rt::Ref<nme::BitmapData> bitmap = renderOnWhite(document(content), 4);
    ASSERT_EQ(bitmap->get_width(), 400);
    EXPECT_EQ(bitmap->getPixel32(40, 40) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(bitmap->getPixel32(41, 40) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(bitmap->getPixel32(280, 160) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(bitmap->getPixel32(281, 160) & 0xFFFFFF, 0x0000FFu);
}

// A case with null traced must draw without a message. Any other case must give exactly that one
// message and draw the square unfiltered.
TEST(Effects, HostilePrimitivesDrawBoundedOrAreRefusedWithAReason) {
    struct Case {
        std::string filter;
        const char* traced;  // null: drawn, nothing traced
    };
    // A million "1 " entries match order 1000's million cells, so only the cap of 32 on order can
    // refuse this case.
    std::string hugeKernel;
    for (int i = 0; i < 1000000; ++i) hugeKernel += "1 ";
    const Case cases[] = {
        {"<feTurbulence baseFrequency='0.05' numOctaves='1000000'/>", nullptr},
        {"<feTurbulence baseFrequency='0'/>", nullptr},
        {"<feTurbulence baseFrequency='-0.5'/>", nullptr},
        {"<feTurbulence baseFrequency='1e300 NaN' numOctaves='4' stitchTiles='stitch' seed='-1e300'/>", nullptr},
        {"<feTurbulence baseFrequency='0.1' result='t'/><feDisplacementMap in='SourceGraphic' in2='t' scale='1e9'/>",
         nullptr},
        {"<feConvolveMatrix order='0' kernelMatrix=''/>", "order is not a whole number"},
        {"<feConvolveMatrix order='1000' kernelMatrix='" + hugeKernel + "'/>", "order is over 32"},
        {"<feConvolveMatrix order='3' kernelMatrix='1 2 3'/>", "does not hold order x order"},
        {"<feConvolveMatrix kernelMatrix='1 1 1 1 1 1 1 1 1' targetX='7'/>", "target lies outside"},
        {"<feConvolveMatrix kernelMatrix='0 0 0 0 1 0 0 0 0' divisor='0' bias='NaN'/>", nullptr},
        {"<feDiffuseLighting surfaceScale='1e308'><fePointLight x='NaN' y='1e308' z='1e308'/></feDiffuseLighting>",
         nullptr},
        {"<feSpecularLighting specularExponent='1e9'><feSpotLight z='-1e308' limitingConeAngle='NaN' "
         "specularExponent='-1e9'/>"
         "</feSpecularLighting>",
         nullptr},
        {"<feDiffuseLighting><feDistantLight azimuth='1e400' elevation='-1e300'/></feDiffuseLighting>", nullptr},
    };
    for (const Case& c : cases) {
        // Cuts the label to 120 characters so the hugeKernel case does not print its 2 MB of text.
        SCOPED_TRACE(c.filter.substr(0, 120));
        std::vector<std::string> traced;
        auto previous =
            rt::setTrace([&](const rt::Dynamic& v, const rt::PosInfos*) { traced.push_back(rt::toString(v).str()); });
        rt::Ref<nme::BitmapData> bitmap = renderOnWhite(document(
            "<filter id='f'>" + c.filter + "</filter><rect width='40' height='40' fill='#ff0000' filter='url(#f)'/>"));
        rt::setTrace(previous);
        if (!c.traced) {
            // gtest streams the message only when the check fails, so front() is read only when
            // traced is not empty.
            EXPECT_TRUE(traced.empty()) << traced.front();
            continue;
        }
        ASSERT_EQ(traced.size(), 1u);
        EXPECT_NE(traced[0].find(c.traced), std::string::npos) << traced[0];
        // (20, 20) is the centre of the 40-unit square; full red there means the filter was left
        // off entirely.
        EXPECT_EQ(bitmap->getPixel32(20, 20) & 0xFFFFFF, 0xFF0000u);  // refused: drawn unfiltered
    }
}

// "3 1" is three columns by one row. Once turned, "0 0 1" weighs the left neighbour, so each
// output pixel x takes input x-1. The square at 10..30 therefore starts at 11. With edgeMode none,
// pixel 10 reads transparent and shows white. Pixel 29 stays blue inside the 10..30 region, and
// sRGB keeps the blue exact.
TEST(Effects, ConvolutionWeighsTheKernelTurnedHalfRound) {
    // A kernel that takes the pixel to the left of each (once turned): the edge moves right.
    const std::string content =
        "<filter id='f' x='0' y='0' width='1' height='1' color-interpolation-filters='sRGB'>"
        "<feConvolveMatrix order='3 1' kernelMatrix='0 0 1' edgeMode='none'/></filter>"
        "<rect x='10' width='20' height='20' fill='#0000ff' filter='url(#f)'/>";
    rt::Ref<nme::BitmapData> bitmap = renderOnWhite(document(content));
    EXPECT_EQ(bitmap->getPixel32(10, 10) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(bitmap->getPixel32(11, 10) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(bitmap->getPixel32(29, 10) & 0xFFFFFF, 0x0000FFu);
}

// The group's feImage draws the group itself, and its child repeats that through the same filter.
// Only one message is expected for this self-reference.
TEST(Effects, AnImageOfAnElementDrawnWithItsOwnFilterIsLeftOutTracedOnce) {
    // The group shows itself through its filter, and its child again through the same filter.
    const std::string content =
        "<filter id='f' filterUnits='userSpaceOnUse' x='0' y='0' width='100' height='60'>"
        "<feImage href='#g'/></filter>"
        "<g id='g' filter='url(#f)'><rect width='40' height='40' fill='#ff0000' filter='url(#f)'/></g>"
        "<rect x='50' width='40' height='40' fill='#0000ff' filter='url(#f)'/>";
    std::vector<std::string> traced;
    auto previous =
        rt::setTrace([&](const rt::Dynamic& v, const rt::PosInfos*) { traced.push_back(rt::toString(v).str()); });
    // One render covers all three uses of f; the single trace must come from the looping image,
    // not from the plain blue square.
    rt::Ref<nme::BitmapData> bitmap = renderOnWhite(document(content));
    rt::setTrace(previous);
    ASSERT_EQ(traced.size(), 1u);
    EXPECT_NE(traced[0].find("its own filter"), std::string::npos) << traced[0];
    // The blue rectangle's filter shows the group in its place.
    EXPECT_EQ(bitmap->getPixel32(70, 20) & 0xFFFFFF, 0xFFFFFFu);
}

}  // namespace
}  // namespace kestrin::svg::test
