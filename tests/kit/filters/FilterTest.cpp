// The CPU filters on small surfaces.
#include <gtest/gtest.h>

#include "kit/filters/BlurFilter.hpp"
#include "kit/filters/ColorMatrixFilter.hpp"
#include "kit/filters/GlowFilter.hpp"
#include "runtime/core/Class.hpp"
#include "support/ReferenceImage.hpp"

using namespace nme;

namespace {

// A 12x12 canvas with an opaque red 4x4 square in the middle.
Surface square() {
    Surface s(12, 12);
    for (int y = 4; y < 8; ++y)
        for (int x = 4; x < 8; ++x) s.at(x, y) = 0xFFFF0000u;
    return s;
}

uint64_t totalAlpha(const Surface& s) {
    uint64_t sum = 0;
    for (uint32_t p : s.pixels) sum += p >> 24;
    return sum;
}

// The outputs side by side on one strip, each placed by its offset.
Surface strip(const std::vector<FilterOutput>& outs, int cell) {
    Surface s(cell * int(outs.size()), cell);
    for (size_t i = 0; i < outs.size(); ++i) {
        const FilterOutput& o = outs[i];
        for (int y = 0; y < o.surface.height; ++y)
            for (int x = 0; x < o.surface.width; ++x) {
                int tx = int(i) * cell + cell / 2 - 6 + o.offsetX + x, ty = cell / 2 - 6 + o.offsetY + y;
                if (tx >= int(i) * cell && tx < int(i + 1) * cell && s.contains(tx, ty))
                    s.at(tx, ty) = o.surface.at(x, y);
            }
    }
    return s;
}

}  // namespace

TEST(Filters, BlurSpreadsEvenlyAndKeepsCoverage) {
    BlurFilter blur(4, 4, 2);
    FilterOutput out = blur.apply(square());
    Margins m = blur.margins();
    EXPECT_EQ(m.left, 4);  // radius 2, two passes
    EXPECT_EQ(out.offsetX, -4);
    EXPECT_EQ(out.surface.width, 20);
    // Symmetric around the square's centre, and nothing lost at the padded edges.
    const Surface& s = out.surface;
    EXPECT_EQ(s.at(5, 10), s.at(14, 10));
    EXPECT_EQ(s.at(10, 5), s.at(10, 14));
    EXPECT_GT(s.at(5, 10) >> 24, 0u);
    EXPECT_NEAR(double(totalAlpha(s)), 16 * 255.0, 16 * 255.0 * 0.02);
    BlurFilter none(8, 8, 0);  // quality 0: no passes
    EXPECT_EQ(none.apply(square()).surface.pixels, square().pixels);
}

TEST(Filters, ShadowGlowAndColorMatrixPixels) {
    DropShadowFilter shadow;  // distance 4 at 45 degrees, black
    shadow.blurX = shadow.blurY = 0;
    FilterOutput s = shadow.apply(square());
    auto at = [&](int x, int y) { return s.surface.at(x - s.offsetX, y - s.offsetY); };
    EXPECT_EQ(at(5, 5), 0xFFFF0000u);  // the object stays on top
    EXPECT_EQ(at(10, 10), 0xFF000000u);  // its shadow, 3 down and right (4 at 45 degrees)
    EXPECT_EQ(at(2, 2), 0u);
    shadow.hideObject = true;
    FilterOutput hidden = shadow.apply(square());
    EXPECT_EQ(hidden.surface.at(5 - hidden.offsetX, 5 - hidden.offsetY), 0u);

    GlowFilter glow;
    glow.inner = true;
    glow.blurX = glow.blurY = 4;
    FilterOutput inner = glow.apply(square());
    EXPECT_EQ(inner.offsetX, 0);  // an inner glow stays inside
    // Red glow on a red square: the square keeps its colour, the glow adds no coverage outside.
    EXPECT_EQ(unpremultiply(inner.surface.at(4, 5)), 0xFFFF0000u);
    EXPECT_EQ(inner.surface.at(2, 5), 0u);

    ColorMatrixFilter grey;
    const double lum[20] = {0.3, 0.59, 0.11, 0, 0, 0.3, 0.59, 0.11, 0, 0, 0.3, 0.59, 0.11, 0, 0, 0, 0, 0, 1, 0};
    std::copy(std::begin(lum), std::end(lum), grey.matrix.begin());
    FilterOutput g = grey.apply(square());
    EXPECT_EQ(g.surface.at(5, 5), 0xFF4D4D4Du);
    EXPECT_EQ(g.surface.at(0, 0), 0u);
}

TEST(Filters, ReferenceStrip) {
    DropShadowFilter shadow;
    GlowFilter glow;
    GlowFilter knockout;
    knockout.knockout = true;
    knockout.color = 0x0000FF;
    Surface src = square();
    Surface s = strip({BlurFilter(6, 2, 3).apply(src), shadow.apply(src), glow.apply(src), knockout.apply(src)}, 24);
    EXPECT_TRUE(matchesReference(s, "filters"));
}

TEST(Filters, ScriptConstructorsTakeTheConventionalDefaults) {
    auto blur = rt::Class::resolve("nme.filters.BlurFilter")->construct(std::vector<rt::Dynamic>{rt::Dynamic(), 8});
    auto* b = blur.as<BlurFilter>();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->blurX, 4);
    EXPECT_EQ(b->blurY, 8);
    EXPECT_EQ(b->quality, 1);
    auto glow = rt::Class::resolve("nme.filters.GlowFilter")->construct({});
    EXPECT_EQ(glow.as<GlowFilter>()->strength, 2);
    auto cm = rt::Class::resolve("nme.filters.ColorMatrixFilter")
                  ->construct(std::vector<rt::Dynamic>{rt::make<rt::Array>(std::vector<rt::Dynamic>{2, 0})});
    EXPECT_EQ(cm.as<ColorMatrixFilter>()->matrix[0], 2);
    EXPECT_EQ(cm.as<ColorMatrixFilter>()->matrix[6], 1);  // the rest stays identity
    EXPECT_TRUE(rt::Class::resolve("nme.filters.BitmapFilter")->isInstance(glow));
    auto clone = glow.as<GlowFilter>()->clone();
    EXPECT_NE(clone.get(), glow.as<GlowFilter>());
}
