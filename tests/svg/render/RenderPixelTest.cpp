// Small documents rendered as svg2png renders them, against reference images, with a few pixels
// checked by value so a reference can never silently bless a wrong picture.
#include <gtest/gtest.h>

#include "RenderSupport.hpp"
#include "kit/raster/SurfaceOps.hpp"
#include "support/ReferenceImage.hpp"

namespace kestrin::svg::test {
namespace {

struct Probe {
    int x, y;
    uint32_t rgb;  // expected 0xRRGGBB within the tolerance
};

int distance(uint32_t argb, uint32_t rgb) {
    int worst = 0;
    for (int shift = 0; shift < 24; shift += 8)
        worst = std::max(worst, std::abs(int((argb >> shift) & 0xFF) - int((rgb >> shift) & 0xFF)));
    return worst;
}

struct Case {
    const char* name;
    std::vector<Probe> probes;
};

class RenderPixels : public ::testing::TestWithParam<Case> {};

TEST_P(RenderPixels, MatchesReferenceAndProbes) {
    const Case& c = GetParam();
    rt::Ref<nme::BitmapData> bitmap = renderOnWhite(fixtureText(std::string(c.name) + ".svg"));
    for (const Probe& p : c.probes)
        EXPECT_LE(distance(bitmap->getPixel32(p.x, p.y), p.rgb), 24)
            << c.name << " at (" << p.x << ", " << p.y << "): " << std::hex << bitmap->getPixel32(p.x, p.y);
    EXPECT_TRUE(matchesReference(bitmap->surface(), c.name));
}

const Case kCases[] = {
    {"shapes",
     {{10, 10, 0xff0000},
      {48, 10, 0x0000ff},
      {34, 2, 0xffffff},
      {12, 32, 0x00aa00},
      {46, 32, 0xff8800},
      {26, 32, 0xffffff},
      {16, 46, 0x000000},
      {16, 59, 0x008888},
      {4, 52, 0xffffff}}},
    {"paths",
     {{16, 6, 0xff0000},
      {14, 17, 0xffffff},
      {26, 10, 0x0000ff},
      {35, 10, 0xffffff},
      {55, 20, 0x00aa00},
      {54, 56, 0xff8800},
      {54, 62, 0xffffff}}},
    {"fills",
     {{16, 16, 0x7f7fff},
      {48, 16, 0xff7f7f},
      {16, 46, 0xffffff},
      {6, 46, 0x000000},
      {48, 46, 0x00ff00},
      {30, 61, 0xff0000}}},
    {"gradients", {{3, 16, 0xff0000}, {61, 16, 0x0000ff}, {16, 35, 0xff0000}, {16, 61, 0x0000ff}, {48, 48, 0xffffff}}},
    {"box_gradients",
     {{3, 8, 0xff0000},
      {61, 8, 0x0000ff},
      {3, 24, 0xffff00},
      {29, 24, 0x008000},
      {48, 19, 0x000000},
      {48, 61, 0xffffff},
      {16, 48, 0xffffff},
      {9, 48, 0xff88ff}}},
    {"patterns", {{1, 1, 0x000000}, {5, 1, 0xffffff}, {5, 5, 0x000000}, {33, 1, 0x7f7f7f}, {37, 1, 0xffffff}}},
    {"viewbox",
     {{8, 8, 0xff0000},
      {33, 8, 0xffffff},
      {48, 8, 0x0000ff},
      {40, 24, 0x00aa00},
      {60, 24, 0x00aa00},
      {16, 48, 0xffffff},
      {56, 48, 0xff8800}}},
    {"use", {{14, 14, 0xff0000}, {46, 14, 0x0000ff}, {40, 46, 0x00aa00}, {50, 46, 0xffffff}}},
    // x and y shift a copy; a symbol fits its viewBox to the use's size; plain "href" links too.
    {"use_symbols",
     {{16, 16, 0xff0000},
      {5, 5, 0xffffff},
      {45, 9, 0x0000ff},
      {65, 9, 0x0000ff},
      {50, 40, 0x0000ff},
      {72, 40, 0xff0000},
      {66, 34, 0xffffff}}},
    // rgba/hsl/hsla and alpha hex colours; lengths in in, pt, cm and pc.
    {"color_units",
     {{8, 12, 0x7f7fff},
      {24, 12, 0x008000},
      {40, 12, 0xff7f7f},
      {56, 12, 0xff8000},
      {64, 12, 0x7f7fff},
      {50, 33, 0x008000},
      {53, 33, 0xffffff},
      {5, 33, 0x008000},
      {30, 48, 0xffa500},
      {60, 48, 0xffffff}}},
    {"text", {}},
    {"images", {{4, 4, 0xff0000}, {24, 8, 0x00ff00}, {40, 8, 0x0000ff}, {56, 24, 0xff00ff}, {19, 43, 0xff0000}}},
};

INSTANTIATE_TEST_SUITE_P(Documents, RenderPixels, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kestrin::svg::test
