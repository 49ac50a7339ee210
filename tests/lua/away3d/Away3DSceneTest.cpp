// A lit, textured scene built and drawn by a script in a real session, as the 3D demo does.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "api/ApiTestSupport.hpp"
#include "api/TempProject.hpp"
#include "kit/display/BitmapData.hpp"
#include "kit/render/OffscreenContext.hpp"
#include "lua/resources/LuaView3D.hpp"

namespace {

TEST(Away3DScene, ScriptBuildsLightsTexturesAndACameraAndDraws) {
    // Drawing below needs the shared offscreen context, so the test stops here without it.
    ASSERT_NE(nme::OffscreenContext::shared(), nullptr);
    apitest::TempProject project;
    // The example's crate texture is copied into the temp project, where the script finds it as
    // "/textures/crate.png".
    std::ifstream crate(KESTRIN_SOURCE_DIR "/examples/hello3d/assets/project/textures/crate.png", std::ios::binary);
    project.write("assets/project/textures/crate.png",
                  std::string(std::istreambuf_iterator<char>(crate), std::istreambuf_iterator<char>()));
    apitest::SessionUnderTest s;
    s.run(R"(
local A = Lib.Away3D
view = A.Containers.View3D.new()
view.width, view.height = 64, 64
view.backgroundColor = 0x101820
local sun = A.Lights.DirectionalLight.new(-1, -1, 1)
sun.ambient = 0.3
view.scene:addChild(sun)
local lights = A.Materials.LightPickers.StaticLightPicker.new({ sun })
local material = A.Materials.TextureMaterial.new(A.Utils.Cast.bitmapTexture("/textures/crate.png"))
material.lightPicker = lights
crate = A.Entities.Mesh.new(A.Primitives.CubeGeometry.new(300, 300, 300, 1, 1, 1, false), material)
view.scene:addChild(crate)
hover = A.Controllers.HoverController.new(view.camera, crate, 30, 25, 900, 5, 80)
crate.rotationY = 20
hover:update()
shot = Lib.Media.Display.BitmapData.new(64, 64, true, 0)
view:renderToBitmapData(shot)
print(view.renderedFacesCount .. " faces, corner " .. string.format("%x", shot:getPixel32(1, 1)))
)");
    auto logged = s.logged();
    ASSERT_FALSE(logged.empty());
    // 12 faces is the cube's 6 sides at two triangles each; pixel (1, 1) lies outside the cube and
    // shows the opaque background 0x101820.
    EXPECT_NE(logged.back().find("12 faces, corner ff101820@0"), std::string::npos) << logged.back();
    s.more("centre = shot:getPixel32(32, 32)");
    s.more("print(string.format('%x', centre))");
    std::string centre = s.logged().back();
    // The pixel text is the last word of the latest log line; the part before '@' is parsed as hex
    // ARGB.
    centre = centre.substr(centre.rfind(' ') + 1);
    const uint32_t argb = uint32_t(std::stoul(centre.substr(0, centre.find('@')), nullptr, 16));
    // A lit wood pixel has red above blue by more than 30, e.g. ff8a5a30: 0x8a = 138 against 0x30
    // + 30 = 78.
    EXPECT_GT((argb >> 16) & 255, (argb & 255) + 30) << centre;  // wood, lit
    s.more("view:dispose()");
    // Disposing the only view empties the list.
    EXPECT_EQ(kestrin::lua::LuaView3D::view3DList()->length(), 0u);
}

}  // namespace
