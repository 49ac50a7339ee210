// Scenes drawn through the GPU layer on the software driver and read back.
#include "SceneFixture.hpp"
#include "kit3d/entities/Mesh.hpp"
#include "kit3d/materials/MaterialBase.hpp"
#include "kit3d/primitives/PrimitiveBase.hpp"
#include "kit/raster/ImageCodec.hpp"

namespace away3d::test {
namespace {

using MeshRender = SceneFixture;

TEST_F(MeshRender, LitCubeWithColorMaterial) {
    auto material = rt::make<ColorMaterial>(0xff0000, 1.0);
    material->lightPicker = keyLight();
    material->specular = 0;
    auto cube = rt::make<Mesh>(rt::make<CubeGeometry>(300, 300, 300).get(), material.get());
    cube->set_rotationY(30);
    cube->set_rotationX(20);
    view->get_scene()->addChild(cube.get());
    auto f = frame();
    const uint32_t centre = f->getPixel32(32, 32), corner = f->getPixel32(1, 1);
    EXPECT_EQ(corner & 0xffffff, 0x000040u);
    EXPECT_GT(red(centre), 60);
    EXPECT_LT(green(centre), 10);
    auto png = nme::encodePng(f->surface());
    FILE* out = fopen("/tmp/kit3d_cube.png", "wb");
    fwrite(png.data(), 1, png.size(), out);
    fclose(out);
}

}  // namespace
}  // namespace away3d::test
