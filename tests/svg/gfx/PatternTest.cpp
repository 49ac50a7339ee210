/*
 * Checks how a PatternFill builds its matrix from a path transform and its two points. It also
 * checks how BitmapDataManager caches rasterised pattern documents by id, scale and text. The
 * cache tests replace the rasterizer with a counter, so the count of draws shows whether a call
 * hit the cache. patternDocumentText turns a pattern element into the text of a standalone
 * document.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "svg/gfx/BitmapDataManager.hpp"
#include "svg/gfx/PatternFill.hpp"

namespace kestrin::svg::gfx {
namespace {

TEST(PatternFill, LoaderValuesGiveThePathMatrixAndTheSecondPointRotates) {
    PatternFill fill;
    nme::geom::Affine path{2, 0, 0, 3, 10, 20};
    // With the points left at their defaults, the matrix is the path transform itself.
    fill.updateMatrix(path);
    EXPECT_EQ(fill.matrix->affine().a, 2);
    EXPECT_EQ(fill.matrix->affine().d, 3);
    EXPECT_EQ(fill.matrix->affine().tx, 10);
    EXPECT_EQ(fill.matrix->affine().ty, 20);

    rt::Ref<nme::Matrix> before = fill.matrix;
    fill.x1 = 5;
    fill.x2 = 5;
    fill.y2 = 10;  // straight down: a quarter turn, then the origin
    fill.updateMatrix({});
    // A new matrix replaces the old one instead of the old one being changed.
    EXPECT_NE(fill.matrix.get(), before.get());
    // A second point straight below the first turns the matrix a quarter: a = 0, b = 1 and c = -1,
    // while tx comes from x1 = 5.
    EXPECT_NEAR(fill.matrix->a, 0, 1e-12);
    EXPECT_NEAR(fill.matrix->b, 1, 1e-12);
    EXPECT_NEAR(fill.matrix->c, -1, 1e-12);
    EXPECT_EQ(fill.matrix->tx, 5);
}

class PatternCache : public ::testing::Test {
protected:
    void SetUp() override {
        BitmapDataManager::setCacheScale(std::nan(""));
        // The slot captures this, which is why TearDown clears it before the fixture goes away.
        BitmapDataManager::rasterizerSlot = [this](const rt::String&, double) {
            ++draws;
            return rt::make<nme::BitmapData>(1, 1, true, 0);
        };
    }
    void TearDown() override { BitmapDataManager::rasterizerSlot = nullptr; }
    int draws = 0;
};

TEST_F(PatternCache, SameIdScaleAndTextIsDrawnOnce) {
    rt::String text("<svg width='2' height='2'/>");
    auto a = BitmapDataManager::create(text, rt::String("p1"), 1, true);
    auto b = BitmapDataManager::create(text, rt::String("p1"), 1, true);
    // With the cached flag set, the same id, scale and text return the same bitmap from a single
    // draw.
    EXPECT_EQ(a.get(), b.get());
    EXPECT_EQ(draws, 1);
    BitmapDataManager::create(text, rt::String("p1"), 2, false);
    BitmapDataManager::create(text, rt::String("p1"), 2, false);
    EXPECT_EQ(draws, 3);  // without caching every call draws, at another scale too
}

TEST_F(PatternCache, ReusedIdWithOtherContentIsNotShared) {
    auto a = BitmapDataManager::create(rt::String("<svg><rect fill='red'/></svg>"), rt::String("p1"), 1, true);
    // The text is part of the key, so an id reused for other content gets its own bitmap.
    auto b = BitmapDataManager::create(rt::String("<svg><rect fill='blue'/></svg>"), rt::String("p1"), 1, true);
    EXPECT_NE(a.get(), b.get());
    EXPECT_EQ(draws, 2);
}

TEST_F(PatternCache, SetCacheScaleEmptiesOnlyForANewScale) {
    rt::String text("<svg/>");
    BitmapDataManager::setCacheScale(1);
    BitmapDataManager::create(text, rt::String("p"), 1, true);
    // Setting the same scale keeps the cached bitmap; a new scale, set below, empties the cache.
    BitmapDataManager::setCacheScale(1);
    BitmapDataManager::create(text, rt::String("p"), 1, true);
    EXPECT_EQ(draws, 1);
    BitmapDataManager::setCacheScale(2);
    BitmapDataManager::create(text, rt::String("p"), 1, true);
    EXPECT_EQ(draws, 2);
}

TEST(PatternDocument, IsARenamedCopyAndTheTreeKeepsItsPattern) {
    rt::Ref<rt::Xml> doc = rt::Xml::parse(rt::String(
        R"(<svg><defs><pattern id="p" width="4" height="4"><rect width="2" height="2"/></pattern></defs></svg>)"));
    rt::Ref<rt::Xml> pattern = doc->firstElement()->firstElement()->firstElement();
    rt::String text = BitmapDataManager::patternDocumentText(*pattern);
    EXPECT_EQ(pattern->get_nodeName(), "pattern");
    // The pattern element becomes a root svg with the same attributes and children, while the
    // parsed tree still holds a pattern node.
    EXPECT_EQ(text, R"(<svg id="p" width="4" height="4"><rect width="2" height="2"/></svg>)");
}

}  // namespace
}  // namespace kestrin::svg::gfx
