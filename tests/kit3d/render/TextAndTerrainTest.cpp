// Bitmap-font text in the scene, and terrain raised from a height map.
#include "SceneFixture.hpp"
#include "kit3d/extrusions/Elevation.hpp"
#include "kit3d/materials/MaterialBase.hpp"
#include "kit3d/textfield/BitmapFont.hpp"
#include "kit3d/textures/Textures.hpp"

namespace away3d::test {
namespace {

using TextAndTerrain = SceneFixture;

TEST_F(TextAndTerrain, TextFieldDrawsOneQuadPerGlyphFromTheFontPage) {
    // A 16 x 16 page: glyph "A" is its white left half, glyph "B" its empty right half.
    auto page = rt::make<nme::BitmapData>(16, 16, true, 0);
    page->fillRect(rt::make<nme::Rectangle>(0, 0, 8, 16).get(), 0xffffffffu);
    auto material = rt::make<TextureMaterial>(rt::make<BitmapTexture>(page.get()).get());
    material->bothSides = true;
    auto xml = rt::Xml::parse(
        rt::String("<font><info face='Tiny' size='16'/><common lineHeight='16' base='12' scaleW='16' scaleH='16'/>"
                   "<chars><char id='65' x='0' y='0' width='8' height='16' xoffset='0' yoffset='0' xadvance='8'/>"
                   "<char id='66' x='8' y='0' width='8' height='16' xoffset='0' yoffset='0' xadvance='8'/></chars>"
                   "<kernings><kerning first='65' second='66' amount='-2'/></kernings></font>"));
    auto font = rt::make<BitmapFont>(material.get(), xml.get());
    EXPECT_EQ(font->fontName.str(), "Tiny");
    ASSERT_NE(font->glyph(65), nullptr);
    EXPECT_DOUBLE_EQ(font->kerning(65, 66), -2);

    auto text = rt::make<TextField>(1000, 100, rt::String("AB\nA"), font.get(), 160.0);
    EXPECT_EQ(text->get_numLines(), 2);
    EXPECT_EQ(text->subMeshes()[0]->subGeometry->get_numTriangles(), 6);  // three glyphs
    text->moveTo(-80, 80, 0);  // the top-left corner of the text
    view->get_scene()->addChild(text.get());
    auto f = frame();
    // "A" is white at the top left; "B" beside it shows nothing of the page.
    EXPECT_EQ(f->getPixel32(29, 29), 0xffffffffu);
    EXPECT_EQ(f->getPixel32(36, 29), 0xff000040u);
}

TEST_F(TextAndTerrain, ElevationFollowsTheHeightMapsBrightness) {
    // Dark left half, white right half.
    auto map = rt::make<nme::BitmapData>(16, 16, true, 0xff000000u);
    map->fillRect(rt::make<nme::Rectangle>(8, 0, 8, 16).get(), 0xffffffffu);
    auto ground = rt::make<Elevation>(rt::make<ColorMaterial>().get(), map.get(), 1000, 200, 1000, 16, 16);
    EXPECT_NEAR(ground->getHeightAt(-400, 0), 0, 1e-9);
    EXPECT_NEAR(ground->getHeightAt(400, 0), 200, 1e-9);
    auto capped = rt::make<Elevation>(nullptr, map.get(), 1000, 200, 1000, 16, 16, 128);
    EXPECT_NEAR(capped->getHeightAt(400, 0), 200 * 128 / 255.0, 1e-9);
    auto b = ground->get_bounds();
    EXPECT_NEAR(b->maximum().y, 200, 1e-4);
    EXPECT_NEAR(b->minimum().x, -500, 1e-4);
}

}  // namespace
}  // namespace away3d::test
