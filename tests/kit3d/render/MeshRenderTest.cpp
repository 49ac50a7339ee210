// Scenes drawn through the GPU layer on the software driver and read back.
#include "SceneFixture.hpp"
#include "kit3d/animators/ParticleAnimationSet.hpp"
#include "kit3d/entities/Mesh.hpp"
#include "kit3d/entities/SegmentSet.hpp"
#include "kit3d/materials/MaterialBase.hpp"
#include "kit3d/primitives/PrimitiveBase.hpp"
#include "kit3d/primitives/SkyBox.hpp"
#include "kit3d/primitives/data/Segment.hpp"
#include "kit3d/textures/Textures.hpp"
#include "kit3d/tools/helpers/ParticleGeometryHelper.hpp"

namespace away3d::test {
namespace {

using MeshRender = SceneFixture;

// Renders scenes through the shared fixture and checks pixels read back from each frame. The
// checks cover lighting, blending, face culling, texturing, sky boxes, depth order, light probes,
// point lights, particles, line segments and surface methods. Each test builds meshes with the
// cube helper or a primitive geometry, adds them to the fixture's view or to a fresh Scene3D, and
// calls frame(). It then compares single pixels against known colours (0xff000040 is the empty
// background) or against a stored reference image.
rt::Ref<Mesh> cube(double size, MaterialBase* material, double x = 0, double y = 0, double z = 0) {
    auto m = rt::make<Mesh>(rt::make<CubeGeometry>(size, size, size).get(), material);
    m->moveTo(x, y, z);
    return m;
}

TEST_F(MeshRender, LitCubeWithColorMaterial) {
    auto material = rt::make<ColorMaterial>(0xff0000, 1.0);
    material->lightPicker = keyLight();
    material->specular = 0.3;
    auto box = cube(300, material.get());
    // Turning the cube about two axes shows several faces at once, each at a different angle to
    // the light.
    box->set_rotationY(30);
    box->set_rotationX(20);
    view->get_scene()->addChild(box.get());
    auto f = frame();
    EXPECT_EQ(f->getPixel32(1, 1), 0xff000040u);  // background
    // Faces turned to the light are brighter than those turned away, and all are red.
    const uint32_t lit = f->getPixel32(26, 34), shaded = f->getPixel32(40, 36);
    // Lit faces must beat shaded ones by more than 40 in red, and red must exceed green by over
    // 100, so shading does not wash out the colour.
    EXPECT_GT(red(lit), red(shaded) + 40);
    EXPECT_GT(red(lit), green(lit) + 100);
    EXPECT_TRUE(matchesReference(f->surface(), "lit_cube"));
}

TEST_F(MeshRender, UnlitMaterialShowsItsColourAndAlphaBlends) {
    auto opaque = rt::make<ColorMaterial>(0x00ff00, 1.0);
    auto glass = rt::make<ColorMaterial>(0xff0000, 0.5);
    // The green cube is 600 wide and sits behind the pane, filling the area around it.
    view->get_scene()->addChild(cube(600, opaque.get(), 0, 0, 300).get());
    auto pane = rt::make<Mesh>(rt::make<PlaneGeometry>(150, 150, 1, 1, false).get(), glass.get());
    pane->set_z(-300);
    view->get_scene()->addChild(pane.get());
    auto f = frame();
    const uint32_t through = f->getPixel32(32, 32);
    EXPECT_EQ(through >> 24, 0xffu);  // blending over an opaque picture keeps it opaque
    // Half-alpha red over opaque green gives about 0.5 · 255 ≈ 128 in both red and green.
    EXPECT_NEAR(red(through), 128, 8);
    EXPECT_NEAR(green(through), 128, 8);
    // (20, 20) is outside the 150-wide pane, so only the cube shows there.
    EXPECT_EQ(f->getPixel32(20, 20) & 0xffffff, 0x00ff00u);  // the green cube beside the glass one
}

TEST_F(MeshRender, BackFacesShowOnlyOnTwoSidedMaterials) {
    auto material = rt::make<ColorMaterial>(0xffffff, 1.0);
    auto plane = rt::make<Mesh>(rt::make<PlaneGeometry>(400, 400, 1, 1, false).get(), material.get());
    plane->set_rotationY(180);  // its front now faces away from the camera
    view->get_scene()->addChild(plane.get());
    // The back face is culled and only the background remains.
    EXPECT_EQ(frame()->getPixel32(32, 32), 0xff000040u);
    material->bothSides = true;
    EXPECT_EQ(frame()->getPixel32(32, 32), 0xffffffffu);
    plane->set_rotationY(0);
    material->bothSides = false;
    // Facing the camera again, the plane draws even with bothSides off.
    EXPECT_EQ(frame()->getPixel32(32, 32), 0xffffffffu);
}

TEST_F(MeshRender, TexturedSphere) {
    // Left half red, right half blue: the sphere's front shows the seam between them.
    auto pixels = rt::make<nme::BitmapData>(32, 32, true, 0xffff0000u);
    // The right 16 columns are filled blue, leaving the left 16 red.
    pixels->fillRect(rt::make<nme::Rectangle>(16, 0, 16, 32).get(), 0xff0000ffu);
    auto material = rt::make<TextureMaterial>(rt::make<BitmapTexture>(pixels.get()).get());
    auto sphere = rt::make<Mesh>(rt::make<SphereGeometry>(250, 32, 24).get(), material.get());
    view->get_scene()->addChild(sphere.get());
    auto f = frame();
    EXPECT_EQ(f->getPixel32(1, 1), 0xff000040u);
    const uint32_t left = f->getPixel32(22, 32), right = f->getPixel32(42, 32);
    EXPECT_NE(left & 0xffffff, right & 0xffffff);
    // Either colour is accepted on each side, because the test only requires the two sides to
    // differ and each to be a clean red or blue.
    EXPECT_TRUE((red(left) > 200 && blue(left) < 40) || (blue(left) > 200 && red(left) < 40)) << std::hex << left;
    EXPECT_TRUE((red(right) > 200 && blue(right) < 40) || (blue(right) > 200 && red(right) < 40)) << std::hex << right;
    EXPECT_TRUE(matchesReference(f->surface(), "textured_sphere"));
}

TEST_F(MeshRender, SkyBoxSurroundsTheCamera) {
    const uint32_t faces[6] = {0xffff0000u, 0xff00ffffu, 0xff00ff00u, 0xffff00ffu, 0xff0000ffu, 0xffffff00u};
    rt::Ref<nme::BitmapData> bitmaps[6];
    for (int i = 0; i < 6; ++i) bitmaps[i] = solid(faces[i]);
    auto cubeMap = rt::make<BitmapCubeTexture>(bitmaps[0].get(), bitmaps[1].get(), bitmaps[2].get(), bitmaps[3].get(),
                                               bitmaps[4].get(), bitmaps[5].get());
    view->get_scene()->addChild(rt::make<SkyBox>(cubeMap.get()).get());
    auto front = frame();  // looking along +z
    // Looking along +z shows faces[4]. The corner pixel (2, 61) shows the same face, so one face
    // fills the view.
    EXPECT_EQ(front->getPixel32(32, 32), faces[4]);
    EXPECT_EQ(front->getPixel32(2, 61), faces[4]);
    view->get_camera()->set_rotationY(90);  // now along +x
    // Turning 90 about y brings faces[0] to the centre.
    EXPECT_EQ(frame()->getPixel32(32, 32), faces[0]);
    view->get_camera()->set_rotationY(0);
    view->get_camera()->set_rotationX(-90);  // up
    // Pitching -90 about x looks up, at faces[2].
    EXPECT_EQ(frame()->getPixel32(32, 32), faces[2]);
    // Meshes draw in front of the sky.
    auto material = rt::make<ColorMaterial>(0xffffff, 1.0);
    view->get_camera()->set_rotationX(0);
    view->get_scene()->addChild(cube(200, material.get()).get());
    auto withCube = frame();
    EXPECT_EQ(withCube->getPixel32(32, 32), 0xffffffffu);
    // The 200 cube covers the centre, while the corner still shows the sky face ahead.
    EXPECT_EQ(withCube->getPixel32(2, 2), faces[4]);
}

TEST_F(MeshRender, NearerMeshesHideFartherOnesWhateverTheOrder) {
    auto red = rt::make<ColorMaterial>(0xff0000, 1.0);
    auto green = rt::make<ColorMaterial>(0x00ff00, 1.0);
    // Both insertion orders are drawn, so depth testing, not the order children are added, must
    // decide what is visible.
    for (bool nearFirst : {true, false}) {
        auto scene = rt::make<Scene3D>();
        // The red cube (200 wide, at z -100) stands in front of the green one (600 wide, at z
        // 400).
        auto nearBox = cube(200, red.get(), 0, 0, -100), farBox = cube(600, green.get(), 0, 0, 400);
        scene->addChild((nearFirst ? nearBox : farBox).get());
        scene->addChild((nearFirst ? farBox : nearBox).get());
        // One more, above the centre: up in the scene is up in the picture.
        scene->addChild(cube(100, red.get(), 0, 300, -100).get());
        view->set_scene(scene.get());
        auto f = frame();
        EXPECT_EQ(f->getPixel32(32, 32), 0xffff0000u) << "near first: " << nearFirst;
        // Row 20 lies above the small red cube but within the large green one.
        EXPECT_EQ(f->getPixel32(32, 20) & 0xffffff, 0x00ff00u) << "near first: " << nearFirst;
        // Row 13 falls on the small red cube raised to y 300, which shows that scene up maps to
        // screen up.
        EXPECT_EQ(f->getPixel32(32, 13) & 0xffffff, 0xff0000u) << "near first: " << nearFirst;
        EXPECT_EQ(f->getPixel32(32, 60) & 0xffffff, 0x000040u) << "near first: " << nearFirst;
    }
}

TEST_F(MeshRender, LightProbesLightAlongTheNormal) {
    // Green light from below, none from the other sides: only the downward faces are lit.
    rt::Ref<nme::BitmapData> f[6];
    // Only face index 3 is green; all the others are black.
    for (int i = 0; i < 6; ++i) f[i] = solid(i == 3 ? 0xff00ff00u : 0xff000000u);
    auto map = rt::make<BitmapCubeTexture>(f[0].get(), f[1].get(), f[2].get(), f[3].get(), f[4].get(), f[5].get());
    auto probe = rt::make<LightProbe>(map.get(), nullptr);
    auto material = rt::make<ColorMaterial>(0xffffff, 1.0);
    material->specular = 0;
    material->lightPicker =
        rt::make<StaticLightPicker>(rt::make<rt::Array>(std::vector<rt::Dynamic>{rt::Dynamic(probe)}));
    auto box = cube(300, material.get());
    box->set_rotationX(30);  // shows its front and its underside
    view->get_scene()->addChild(box.get());
    auto shot = frame();
    const uint32_t under = shot->getPixel32(32, 39), front = shot->getPixel32(32, 28);
    // The underside takes the probe's green while the front face, facing no lit side, stays dark.
    EXPECT_GT(green(under), 200) << std::hex << under;
    EXPECT_LT(red(under), 20);
    EXPECT_LT(green(front), 20) << std::hex << front;
}

TEST_F(MeshRender, PointLightsFadeWithDistance) {
    auto lamp = rt::make<PointLight>();
    // The lamp sits left of centre and in front of the wall.
    lamp->moveTo(-150, 0, -100);
    lamp->radius = 50;
    lamp->fallOff = 300;
    view->get_scene()->addChild(lamp.get());
    auto material = rt::make<ColorMaterial>(0xffffff, 1.0);
    material->specular = 0;
    material->lightPicker =
        rt::make<StaticLightPicker>(rt::make<rt::Array>(std::vector<rt::Dynamic>{rt::Dynamic(lamp)}));
    auto wall = rt::make<Mesh>(rt::make<PlaneGeometry>(600, 600, 8, 8, false).get(), material.get());
    view->get_scene()->addChild(wall.get());
    auto f = frame();
    // x 22 lies on the side nearer the lamp; x 50 lies farther off to the right.
    const int near = red(f->getPixel32(22, 32)), far = red(f->getPixel32(50, 32));
    EXPECT_GT(near, 150);
    EXPECT_LT(far, 20);  // beyond the fall-off
}

TEST_F(MeshRender, ParticlesDrawWhereTheirAnimationPutsThem) {
    auto quad = rt::make<PlaneGeometry>(60, 60, 1, 1, false);
    auto geometry = ParticleGeometryHelper::generateGeometry(
        rt::make<rt::Array>(std::vector<rt::Dynamic>{rt::Dynamic(quad)}), nullptr);
    auto set = rt::make<ParticleAnimationSet>();
    set->addAnimation(rt::make<ParticleBillboardNode>().get());
    set->addAnimation(
        rt::make<ParticlePositionNode>(ParticlePropertiesMode::GLOBAL, rt::make<nme::Vector3D>(200, 0, 0).get()).get());
    auto tint = rt::make<nme::ColorTransform>();
    // With the blue multiplier at 0, the white material comes out yellow.
    tint->blueMultiplier = 0;
    set->addAnimation(
        rt::make<ParticleColorNode>(ParticlePropertiesMode::GLOBAL, true, false, false, false, tint.get(), tint.get())
            .get());
    auto mesh = rt::make<Mesh>(geometry.get(), rt::make<ColorMaterial>(0xffffff, 1.0).get());
    mesh->animator = rt::Dynamic(rt::make<ParticleAnimator>(set.get()));
    view->get_scene()->addChild(mesh.get());
    auto f = frame();
    EXPECT_EQ(f->getPixel32(32, 32), 0xff000040u);  // not where the quad was made
    // The quad now covers (43, 32), right of the centre.
    EXPECT_EQ(f->getPixel32(43, 32), 0xffffff00u);  // but moved right, and tinted yellow
}

TEST_F(MeshRender, SegmentsDrawAsLinesOfTheirThickness) {
    auto set = rt::make<SegmentSet>();
    set->addSegment(rt::make<LineSegment>(rt::make<nme::Vector3D>(-300, 0, 0).get(),
                                          rt::make<nme::Vector3D>(300, 0, 0).get(), 0xffff00, 0xffff00, 6)
                        .get());
    view->get_scene()->addChild(set.get());
    auto f = frame();
    EXPECT_EQ(f->getPixel32(32, 32), 0xffffff00u);
    // A thickness of 6 covers about 3 pixels each side of row 32, so row 28, 4 pixels away, stays
    // background.
    EXPECT_EQ(f->getPixel32(32, 28), 0xff000040u);  // 6 pixels wide: nothing 4 pixels off
}

TEST_F(MeshRender, FogAndEnvironmentMethodsChangeTheSurface) {
    auto fogged = rt::make<ColorMaterial>(0xff0000, 1.0);
    // The fog runs from 0 to 1000 towards green, so a distant face is mostly green.
    fogged->addMethod(rt::make<FogMethod>(0, 1000, 0x00ff00).get());
    view->get_scene()->addChild(cube(200, fogged.get()).get());  // its face is 900 away: mostly fog
    uint32_t c = frame()->getPixel32(32, 32);
    EXPECT_GT(green(c), 200);
    EXPECT_LT(red(c), 60);

    const uint32_t faces[6] = {0xff0000ffu, 0xff0000ffu, 0xff0000ffu, 0xff0000ffu, 0xff0000ffu, 0xff0000ffu};
    rt::Ref<nme::BitmapData> b[6];
    for (int i = 0; i < 6; ++i) b[i] = solid(faces[i]);
    auto env = rt::make<BitmapCubeTexture>(b[0].get(), b[1].get(), b[2].get(), b[3].get(), b[4].get(), b[5].get());
    auto shiny = rt::make<ColorMaterial>(0xff0000, 1.0);
    // The environment method's weight of 0.5 mixes the material's red with the mirrored blue in
    // equal parts.
    shiny->addMethod(rt::make<EnvMapMethod>(env.get(), 0.5).get());
    auto scene = rt::make<Scene3D>();
    scene->addChild(rt::make<Mesh>(rt::make<SphereGeometry>(200).get(), shiny.get()).get());
    view->set_scene(scene.get());
    c = frame()->getPixel32(32, 32);
    // Each channel lands near 255 / 2 ≈ 128.
    EXPECT_NEAR(red(c), 128, 6);  // half its colour, half the blue world it mirrors
    EXPECT_NEAR(blue(c), 128, 6);
}

}  // namespace
}  // namespace away3d::test
