/*
 * Checks the records that drawing calls carry and the transform used to draw them. It covers the
 * defaults of LineStyle and BitmapFill and how Image copies and rounds its matrix. It also covers
 * how BitmapFill applies its alpha to a kept copy of the bitmap, and how RenderContext maps points
 * when a rectangle is stretched to a given size.
 */
#include <gtest/gtest.h>

#include "kit/display/BitmapData.hpp"
#include "svg/gfx/BitmapFill.hpp"
#include "svg/gfx/Image.hpp"
#include "svg/gfx/LineStyle.hpp"
#include "svg/gfx/RenderContext.hpp"

namespace kestrin::svg::gfx {
namespace {

TEST(LineStyle, DefaultsStrokeOneUnitBlackWithRoundEnds) {
    LineStyle s;
    EXPECT_EQ(s.thickness, 1.0);
    EXPECT_EQ(s.color, 0);
    EXPECT_EQ(s.alpha, 1.0);
    EXPECT_FALSE(s.pixelHinting);
    EXPECT_EQ(s.scaleMode, scaleMode::NORMAL);
    EXPECT_EQ(s.capsStyle, caps::ROUND);
    EXPECT_EQ(s.jointStyle, joint::ROUND);
    EXPECT_EQ(s.miterLimit, 3.0);
}

TEST(Image, TranslationIsRoundedHalfUpAndTheMatrixCopied) {
    struct Case {
        double tx, ty, wantX, wantY;
    };
    // Rounding is half up for both signs: 2.5 gives 3, -2.5 gives -2 and -0.4 gives 0.
    for (auto c : {Case{10.4, 2.5, 10, 3}, Case{-2.5, -0.4, -2, 0}}) {
        auto m = rt::make<nme::Matrix>(2, 0, 0, 3, c.tx, c.ty);
        auto image = rt::make<Image>(m.get());
        // Changing the source matrix afterwards must not reach the image, which shows the matrix
        // was copied.
        m->tx = 100;
        EXPECT_EQ(image->get_matrix()->tx, c.wantX);
        EXPECT_EQ(image->get_matrix()->ty, c.wantY);
        EXPECT_EQ(image->get_matrix()->a, 2);
        EXPECT_EQ(image->get_matrix()->d, 3);
        EXPECT_TRUE(image->get_smooth());
    }
}

TEST(BitmapFill, DefaultsRepeatUnsmoothedOpaqueIdentity) {
    auto fill = rt::make<BitmapFill>();
    EXPECT_TRUE(fill->repeat);
    EXPECT_FALSE(fill->smooth);
    EXPECT_EQ(fill->get_alpha(), 1.0);
    EXPECT_TRUE(fill->matrix->isIdentity());
    EXPECT_EQ(fill->set_alpha(0.5), 0.5);  // no bitmap: only stored
    EXPECT_EQ(fill->get_alpha(), 0.5);
}

TEST(BitmapFill, AlphaIsAppliedToACopyAndNeverToTheSharedBitmap) {
    auto fill = rt::make<BitmapFill>();
    // Each pixel starts at alpha 200.
    fill->bitmapData = rt::make<nme::BitmapData>(2, 2, true, 0xC8FF0000u);
    auto alphaOf = [](const rt::Ref<nme::BitmapData>& b) { return (b->getPixel32(1, 1) >> 24) & 0xFF; };
    EXPECT_EQ(fill->faded(), fill->bitmapData);  // full alpha paints with the source itself
    fill->set_alpha(0.5);
    fill->set_alpha(0.5);  // every render sets it again: it must not compound
    rt::Ref<nme::BitmapData> half = fill->faded();
    // Half of 200 gives 100 in the faded copy, while the source keeps 200.
    EXPECT_EQ(alphaOf(half), 100u);
    EXPECT_EQ(alphaOf(fill->bitmapData), 200u);
    EXPECT_EQ(fill->faded(), half);  // kept while nothing changed
    fill->bitmapData->setPixel32(1, 1, 0x64FF0000u);
    EXPECT_EQ(alphaOf(fill->faded()), 50u);  // a pixel change of the source is seen
    fill->set_alpha(1);
    // At full alpha the source itself is used again, now holding the pixel of alpha 100.
    EXPECT_EQ(alphaOf(fill->faded()), 100u);
}

TEST(RenderContext, ScaleRectangleFoldsThreeZones) {
    RenderContext ctx(nme::geom::Affine{}, nme::geom::Box{10, 10, 20, 20}, 40.0, 40.0);
    // The rectangle from 10 to 30 is drawn 40 wide. Points before it stay put. Points in it
    // stretch by 40 / 20 = 2 from 10, so 20 gives 10 + 10 * 2 = 30. Points after it shift by the
    // 20 added, so 35 gives 55.
    for (auto [in, out] : {std::pair{5.0, 5.0}, {20.0, 30.0}, {30.0, 50.0}, {35.0, 55.0}}) {
        EXPECT_EQ(ctx.transX(in, 0), out) << in;
        EXPECT_EQ(ctx.transY(0, in), out) << in;
    }
    RenderContext wide(nme::geom::Affine{}, nme::geom::Box{0, 0, 24, 12}, 48.0, 24.0);
    // x = 24 is the rectangle's right edge, which becomes 48 after stretching by 2. y = 18 lies 6
    // past the bottom edge of 12, which moves to 24, so it gives 30.
    wide.setLast(24, 18);
    EXPECT_EQ(wide.lastX, 48);
    EXPECT_EQ(wide.lastY, 30);
    // Here transX depends only on x and transY only on y: 30 lies 6 past 24 and gives 54, while y
    // = 6 doubles to 12.
    EXPECT_EQ(wide.transX(30, 6), 54);
    EXPECT_EQ(wide.transY(30, 6), 12);
}

TEST(RenderContext, WithoutSizesNothingFolds) {
    RenderContext own(nme::geom::Affine{}, nme::geom::Box{10, 10, 20, 20});
    EXPECT_EQ(own.rectW, 20);
    // Without target sizes the rectangle keeps its own size, so points are not moved.
    EXPECT_EQ(own.transX(25, 0), 25);
    RenderContext plain(nme::geom::Affine{2, 0.5, 0.25, 3, 7, 9});
    EXPECT_EQ(plain.rectW, 1);
    EXPECT_EQ(plain.rectH, 1);
    // Without a rectangle the sizes are 1, and points go through the affine alone.
    EXPECT_EQ(plain.transX(4, 8), 4 * 2 + 8 * 0.25 + 7);
    EXPECT_EQ(plain.transY(4, 8), 4 * 0.5 + 8 * 3 + 9);
}

}  // namespace
}  // namespace kestrin::svg::gfx
