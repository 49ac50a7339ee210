// The text engine on its own: faces, shaping, layout metrics and line breaking.
#include <gtest/gtest.h>

#include "kit/text/FontRegistry.hpp"
#include "kit/text/Shaper.hpp"
#include "kit/text/TextLayout.hpp"

using namespace nme::text;

namespace {

TextLayout layoutOf(std::u32string_view text, double width = 100, bool wrap = false, CharFormat f = {}) {
    std::vector<FormatSpan> spans{{0, text.size(), f}};
    LayoutInput in{text, &spans, f, width, wrap};
    return TextLayout::build(in);
}

}  // namespace

TEST(TextEngine, DeviceFontsResolveToTheirFamilies) {
    auto& reg = FontRegistry::instance();
    EXPECT_EQ(reg.resolve("_sans", false, false).face->family(), "DejaVu Sans");
    EXPECT_EQ(reg.resolve("_serif", false, false).face->family(), "DejaVu Serif");
    EXPECT_EQ(reg.resolve("_typewriter", false, false).face->family(), "DejaVu Sans Mono");
    FaceRef bold = reg.resolve("_sans", true, false);
    EXPECT_TRUE(bold.face->bold());
    EXPECT_FALSE(bold.emboldenSynth);
    EXPECT_EQ(reg.resolve("No Such Font", false, false).face->family(), "DejaVu Sans");
}

TEST(TextEngine, LineWidthGrowsWithText) {
    TextLayout a = layoutOf(U"Hello");
    TextLayout b = layoutOf(U"Hello world");
    EXPECT_GT(a.textWidth, 20);
    EXPECT_GT(b.textWidth, a.textWidth + 20);
    EXPECT_NEAR(a.textHeight, 12 * (0.928 + 0.236), 0.5);
    EXPECT_EQ(a.lines.size(), 1u);
}
