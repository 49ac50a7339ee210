// Graphics.drawTiles on the GPU: the same tiles drawn as Bitmaps (each of a BitmapData cut from
// the sheet, placed by a matrix, tinted by a colour transform) give the same pixels; tiles of one
// sheet are one draw call, and moving them rasterises nothing on the CPU.
#include <gtest/gtest.h>

#include <cmath>

#include "PixelCheck.hpp"
#include "kit/display/Bitmap.hpp"
#include "kit/display/BitmapData.hpp"
#include "kit/display/Graphics.hpp"
#include "kit/display/Shape.hpp"
#include "kit/display/Sprite.hpp"
#include "kit/display/Tilesheet.hpp"
#include "kit/geom/Point.hpp"
#include "kit/geom/Rectangle.hpp"
#include "kit/render/OffscreenContext.hpp"
#include "kit/render/Renderer.hpp"
#include "runtime/core/Containers.hpp"

namespace nme {
namespace {

constexpr int kSide = 64;
constexpr double kQuarter = 1.5707963267948966;

// x, y, tile, scale, rotation, red, green, blue, alpha.
struct TileRow {
    double x, y;
    int id;
    double scale, rotation, r, g, b, alpha;
};

// An 8 x 8 tile of stripes and a corner mark, so that a turn or a mirror shows.
rt::Ref<BitmapData> sheetPixels() {
    auto sheet = rt::make<BitmapData>(16, 8, true, 0);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            sheet->setPixel32(x, y, y < 4 ? 0xFFE04020u : 0xFF2040E0u);
            sheet->setPixel32(8 + x, y, x < 4 ? 0xC020C040u : 0xFFF0F0F0u);
        }
    sheet->setPixel32(0, 0, 0xFF000000u);
    sheet->setPixel32(8, 0, 0xFFFFFF00u);
    return sheet;
}

class TileDraw : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(OffscreenContext::shared(), nullptr);
        renderer = std::make_unique<Renderer>();
        target = std::make_unique<RenderTarget>(kSide, kSide);
        sheetData = sheetPixels();
        sheet = rt::make<Tilesheet>(sheetData.get());
        auto r0 = rt::make<Rectangle>(0, 0, 8, 8), r1 = rt::make<Rectangle>(8, 0, 8, 8);
        auto centre = rt::make<Point>(4, 4);
        sheet->addTileRect(r0.get(), centre.get());
        sheet->addTileRect(r1.get(), nullptr);
    }
    Surface frame(Stage& stage) {
        renderer->renderStage(stage, kSide, kSide, target->framebuffer());
        return renderer->readStage();
    }
    static rt::Ref<rt::Array> data(const std::vector<TileRow>& rows) {
        auto a = rt::make<rt::Array>();
        for (const TileRow& t : rows)
            for (double v : {t.x, t.y, double(t.id), t.scale, t.rotation, t.r, t.g, t.b, t.alpha})
                a->push(rt::Dynamic(v));
        return a;
    }
    // The tile as a Bitmap placed where drawTiles puts it.
    rt::Ref<Bitmap> asBitmap(const TileRow& t, const rt::String& blend) {
        const double cx = t.id == 0 ? 4 : 0, cy = t.id == 0 ? 4 : 0;
        auto pixels = rt::make<BitmapData>(8, 8, true, 0);
        auto from = rt::make<Rectangle>(t.id * 8.0, 0, 8, 8);
        auto at = rt::make<Point>(0, 0);
        pixels->copyPixels(sheetData.get(), from.get(), at.get(), nullptr, nullptr, false);
        auto bitmap = rt::make<Bitmap>(pixels);
        const double cs = std::cos(t.rotation) * t.scale, sn = std::sin(t.rotation) * t.scale;
        bitmap->setLocalMatrix(geom::Affine{cs, sn, -sn, cs, t.x - (cs * cx - sn * cy), t.y - (sn * cx + cs * cy)});
        bitmap->setColorXform(geom::ColorXform{t.r, t.g, t.b, 1, 0, 0, 0, 0});
        bitmap->set_alpha(t.alpha);
        bitmap->set_blendMode(blend);
        return bitmap;
    }
    std::unique_ptr<Renderer> renderer;
    std::unique_ptr<RenderTarget> target;
    rt::Ref<BitmapData> sheetData;
    rt::Ref<Tilesheet> sheet;
};

TEST_F(TileDraw, TilesDrawAsTheSameBitmapsWould) {
    const int flags = Tilesheet::TILE_SCALE | Tilesheet::TILE_ROTATION | Tilesheet::TILE_RGB | Tilesheet::TILE_ALPHA;
    const std::vector<TileRow> normal = {
        {16, 16, 0, 2, 0, 1, 1, 1, 1},
        {40, 12, 1, 1, kQuarter, 1, 0.5, 0.25, 1},
        {20, 44, 0, 2, 2 * kQuarter, 1, 1, 1, 0.5},
    };
    const std::vector<TileRow> added = {{36, 36, 1, 2, 0, 0.5, 1, 1, 1}};

    // Tiles, a vector rectangle between two drawTiles calls, then tiles that add, in a moved sprite.
    auto tiledStage = rt::make<Stage>(kSide, kSide, 0x404040);
    auto tiledGroup = rt::make<Sprite>();
    tiledGroup->set_x(3);
    tiledGroup->set_y(2);
    auto tiles = rt::make<Shape>();
    Graphics& g = *tiles->get_graphics();
    g.drawTiles(sheet.get(), data(normal), false, flags);
    g.beginFill(0x00FF00, 0.5);
    g.drawRect(30, 30, 10, 10);
    g.endFill();
    g.drawTiles(sheet.get(), data(added), false, flags | Tilesheet::TILE_BLEND_ADD);
    tiledGroup->addChild(tiles);
    tiledStage->addChild(tiledGroup);

    auto bitmapStage = rt::make<Stage>(kSide, kSide, 0x404040);
    auto bitmapGroup = rt::make<Sprite>();
    bitmapGroup->set_x(3);
    bitmapGroup->set_y(2);
    for (const TileRow& t : normal) bitmapGroup->addChild(asBitmap(t, "normal"));
    auto square = rt::make<Shape>();
    square->get_graphics()->beginFill(0x00FF00, 0.5);
    square->get_graphics()->drawRect(30, 30, 10, 10);
    bitmapGroup->addChild(square);
    for (const TileRow& t : added) bitmapGroup->addChild(asBitmap(t, "add"));
    bitmapStage->addChild(bitmapGroup);

    const Surface fromTiles = frame(*tiledStage);
    const Surface fromBitmaps = frame(*bitmapStage);
    EXPECT_LE(test::maxDistance(fromTiles, fromBitmaps), 2);
    // And the picture is the one meant: the dark corner of the doubled tile at its top left, the
    // turned tile tinted, the added one brighter than what lies below.
    EXPECT_EQ(fromTiles.at(3 + 8, 2 + 8), 0xFF000000u);
    EXPECT_LE(test::channelDistance(fromTiles.at(3 + 16, 2 + 10), 0xFFE04020u), 1);
    EXPECT_LE(test::channelDistance(fromTiles.at(3 + 37, 2 + 18), 0xFFF0783Cu), 2);  // white half tinted 1, 0.5, 0.25
    EXPECT_GT(fromTiles.at(3 + 45, 2 + 45) & 0xFF, 0xF0u);
}

TEST_F(TileDraw, ManyTilesOfOneSheetAreOneDrawCallAndNoCpuRaster) {
    auto stage = rt::make<Stage>(kSide, kSide, 0);
    auto shape = rt::make<Shape>();
    stage->addChild(shape);
    const uint64_t rastersBefore = Graphics::totalRasterizations();
    for (int frameNo = 0; frameNo < 3; ++frameNo) {
        std::vector<TileRow> rows;
        for (int i = 0; i < 500; ++i)
            rows.push_back({double((i * 7 + frameNo) % 60), double(i % 60), i % 2, 1, 0, 1, 1, 1, 1});
        Graphics& g = *shape->get_graphics();
        g.clear();
        g.drawTiles(sheet.get(), data(rows), false,
                    Tilesheet::TILE_SCALE | Tilesheet::TILE_ROTATION | Tilesheet::TILE_RGB | Tilesheet::TILE_ALPHA);
        frame(*stage);
        EXPECT_EQ(renderer->frameStats().drawCalls, 1u) << frameNo;
        EXPECT_EQ(renderer->frameStats().quads, 500u) << frameNo;
    }
    EXPECT_EQ(Graphics::totalRasterizations(), rastersBefore);
}

}  // namespace
}  // namespace nme
