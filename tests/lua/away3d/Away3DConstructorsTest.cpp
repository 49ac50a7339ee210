// Lib.Away3D's functions called from Lua: how each position reads its argument, and the casts.
#include <gtest/gtest.h>

#include <vector>

#include "api/ApiTestSupport.hpp"
#include "api/TempProject.hpp"
#include "kit/display/BitmapData.hpp"
#include "kit/raster/ImageCodec.hpp"
#include "lua/api/LuaProject.hpp"
#include "lua/api/away3d/LuaAway3D.hpp"
#include "lua/resources/LuaView3D.hpp"

namespace {

using apitest::LibVm;
namespace lua = kestrin::lua;

// Away3D's declaration is given the same Project record that the script's Lib holds, so its casts
// read files through it.
rt::Ref<rt::Anon> tables() {
    auto project = lua::LuaProject::getDeclaration();
    return rt::makeAnon({{"Project", project}, {"Away3D", lua::LuaAway3D::getDeclaration(rt::Dynamic(project))}});
}

// project is declared before lua, so the temp folder is the working directory while the VM is
// built, and the VM is destroyed before the folder is removed.
class Away3DConstructors : public ::testing::Test {
protected:
    // Views are listed outside the VM, so each one a test leaves behind is disposed until takeLast
    // yields nothing; otherwise the next test's count would include them.
    void TearDown() override {
        while (auto v = lua::LuaView3D::takeLast()) v->dispose();
    }
    apitest::TempProject project;
    LibVm lua{tables()};
};

TEST_F(Away3DConstructors, PositionsTakeDefaultsAndConvert) {
    // A is a global shorthand for the expressions below; each pair is an expression and the text
    // its result must read as.
    lua.run("A = Lib.Away3D");
    // Examples traced through the conversions: 16.9 and -2.5 as Int give 16 and -2; '24 segments'
    // gives 24; Bool of 0.5 reads Int 0, so false, while 3 gives true. Omitted or nil positions
    // use the defaults, e.g. a sphere's radius 50 and segmentsH 12.
    apitest::expectResults(
        lua, {
                 // nil before a given argument takes the default like a missing one
                 {"(function() local s = A.Primitives.SphereGeometry.new(nil, 32)\n"
                  " return s.radius .. ' ' .. s.segmentsW .. ' ' .. s.segmentsH .. ' ' .. tostring(s.yUp) end)()",
                  "50 32 12 true"},
                 {"(function() local c = A.Primitives.CubeGeometry.new()\n"
                  " return c.width .. ' ' .. c.height .. ' ' .. c.depth .. ' ' .. c.segmentsW .. c.segmentsH .. "
                  "c.segmentsD .. ' ' .. tostring(c.tile6) end)()",
                  "100 100 100 111 true"},
                 // Int cuts toward zero, reads text by its leading digits, booleans as 1 and 0
                 {"A.Primitives.SphereGeometry.new(10, 16.9).segmentsW", "16"},
                 {"A.Primitives.SphereGeometry.new(10, -2.5).segmentsW", "-2"},
                 {"A.Primitives.SphereGeometry.new(10, '24 segments').segmentsW", "24"},
                 {"A.Primitives.SphereGeometry.new(10, true).segmentsW", "1"},
                 // Float reads text as atof does, 0 when it spells no number
                 {"A.Primitives.SphereGeometry.new('7.5cm').radius", "7.5"},
                 {"A.Primitives.SphereGeometry.new('none').radius", "0"},
                 // Bool is the Int reading
                 {"A.Primitives.SphereGeometry.new(1, 2, 2, 0.5).yUp", "false"},
                 {"A.Primitives.SphereGeometry.new(1, 2, 2, 3).yUp", "true"},
                 {"A.Primitives.SphereGeometry.new(1, 2, 2, 0).yUp", "false"},
                 {"A.Primitives.SphereGeometry.new(1, 2, 2, '0').yUp", "false"},
                 // positions without default: 0, false, nil
                 {"(function() local f = A.Materials.Methods.FogMethod.new()\n"
                  " return f.minDistance .. ' ' .. f.maxDistance .. ' ' .. string.format('%x', f.fogColor) end)()",
                  "0 0 808080"},
                 {"(function() local m = A.Materials.ColorMaterial.new()\n"
                  " return string.format('%x', m.color) .. ' ' .. m.alpha end)()",
                  "cccccc 1"},
                 {"A.Core.Pick.RaycastPicker.new().findClosestCollision", "false"},
                 // extra arguments are ignored
                 {"A.Cameras.Lenses.PerspectiveLens.new(45, 'ignored').fieldOfView", "45"},
             });
    // The odd argument types above convert silently and leave no recorded error.
    EXPECT_TRUE(lua.errors().empty());
}

TEST_F(Away3DConstructors, WrongClassesBecomeNil) {
    // mesh stays global so later expressions can pass it where other classes are expected.
    lua.run(
        "A = Lib.Away3D\n"
        "mesh = A.Entities.Mesh.new(A.Primitives.CubeGeometry.new(), A.Materials.ColorMaterial.new())");
    // A value of the wrong class becomes nil, so the defaults apply: the camera's own lens reads
    // 60, and a material in the geometry position leaves the mesh with no material. The string
    // 'ANISOTROPIC8X' is no class value, so the texture keeps ANISOTROPIC2X.
    // PlaneClassification.INTERSECT reads as the number 2.
    apitest::expectResults(
        lua, {
                 // a mesh is no lens: the camera gets nil and makes its own perspective lens
                 {"A.Cameras.Camera3D.new(mesh).lens.fieldOfView", "60"},
                 {"A.Cameras.Camera3D.new(A.Cameras.Lenses.PerspectiveLens.new(30), 99).lens.fieldOfView", "30"},
                 {"A.Materials.LightPickers.StaticLightPicker.new(5).numDirectionalLights", "0"},
                 {"A.Entities.Mesh.new(A.Materials.ColorMaterial.new()).material == nil", "true"},
                 // "any" positions pass what they get
                 {"A.Events.Asset3DEvent.new('assetComplete', 5).asset", "5"},
                 {"A.Events.Asset3DEvent.new('assetComplete', 5).type", "assetComplete"},
                 {"A.Containers.Scene3D.new(1, 2, 3).numChildren", "0"},
                 // class values are the kit's own: an enumeration member passes a class position
                 {"tostring(A.Materials.TextureMaterial.new(nil, nil, nil, nil, "
                  "A.Textures.Anisotropy.ANISOTROPIC8X).anisotropy)",
                  "ANISOTROPIC8X"},
                 {"tostring(A.Materials.TextureMaterial.new(nil, nil, nil, nil, 'ANISOTROPIC8X').anisotropy)",
                  "ANISOTROPIC2X"},
                 {"A.Core.Math.PlaneClassification.INTERSECT", "2"},
             });
    // The rejected and dropped arguments above raise no script error.
    EXPECT_TRUE(lua.errors().empty());
}

// With no arguments the controller takes its defaults, with pan limits at minus and plus infinity.
// In the second call, positions eight to twelve come back as given: -30, 30, 4, 3 and true.
TEST_F(Away3DConstructors, HoverControllerPassesItsLastFiveAsTheyCame) {
    lua.run("A = Lib.Away3D");
    // In the third case, distance 500 with pan and tilt 0 leaves the camera at z = -500; adding
    // 0.5 before math.floor rounds to the nearest integer.
    apitest::expectResults(
        lua,
        {
            {"(function() local h = A.Controllers.HoverController.new()\n"
             " return table.concat({h.panAngle, h.tiltAngle, h.distance, h.minTiltAngle, h.maxTiltAngle,\n"
             "   tostring(h.minPanAngle == -math.huge), tostring(h.maxPanAngle == math.huge), h.steps, h.yFactor,\n"
             "   tostring(h.wrapPanAngle)}, ' ') end)()",
             "0 90 1000 -90 90 true true 8 2 false"},
            {"(function() local h = A.Controllers.HoverController.new(nil, nil, 10, 20, 300, -45, 45, -30, 30, 4, 3, "
             "true)\n"
             " return table.concat({h.minPanAngle, h.maxPanAngle, h.steps, h.yFactor, tostring(h.wrapPanAngle)}, ' ') "
             "end)()",
             "-30 30 4 3 true"},
            // the controller moves its target around the point it looks at
            {"(function() local cam = A.Cameras.Camera3D.new()\n"
             " local h = A.Controllers.HoverController.new(cam, nil, 0, 0, 500, -90, 90, nil, nil, 0)\n"
             " return math.floor(cam.z + 0.5) end)()",
             "-500"},
        });
    // Passing nil for the pan limits raises no error.
    EXPECT_TRUE(lua.errors().empty());
}

TEST_F(Away3DConstructors, TextFieldAndFrameRateDefaults) {
    // font is global so both text fields below can use it.
    lua.run(
        "A = Lib.Away3D\n"
        "font = A.Text.BitmapFont.new(A.Materials.TextureMaterial.new(), nil)");
    // Four trailing nils give the same size, color, bold and align as leaving those positions out:
    // 12, 0, false and left.
    apitest::expectResults(lua, {
                                    {"(function() local t = A.Text.TextField.new(100, 20, 'hi', font)\n"
                                     " local u = A.Text.TextField.new(100, 20, 'hi', font, nil, nil, nil, nil)\n"
                                     " return table.concat({t.size, t.color, tostring(t.bold), t.align, u.size, "
                                     "u.color, tostring(u.bold), u.align}, ' ') end)()",
                                     "12 0 false left 12 0 false left"},
                                    {"(function() local f = A.Debug.AwayFPS.new(A.Containers.View3D.new())\n"
                                     " return table.concat({f.xOffset, f.yOffset, f.color, f.scale}, ' ') end)()",
                                     "10 10 0 4"},
                                });
    // The nil fills above raise no error.
    EXPECT_TRUE(lua.errors().empty());
}

TEST_F(Away3DConstructors, ViewsAreListedUntilDisposed) {
    // The string passed to the first view is dropped, so both views are built alike.
    lua.run(
        "A = Lib.Away3D\n"
        "a = A.Containers.View3D.new('ignored')\n"
        "b = A.Containers.View3D.new()");
    // The list is read from the view class itself, not through the script.
    auto listed = lua::LuaView3D::view3DList();
    ASSERT_EQ(listed->length(), 2u);
    auto* first = listed->get(0).as<lua::LuaView3D>();
    ASSERT_NE(first, nullptr);
    // The listed view keeps profile "baseline" and contextIndex -1.
    EXPECT_EQ(first->profile.str(), "baseline");
    EXPECT_EQ(first->contextIndex, -1);
    apitest::expectResults(lua, {{"a ~= b", "true"}, {"a.scene ~= nil and a.camera ~= nil", "true"}});
    lua.run("a:dispose()");
    // The list is fetched again after dispose rather than reusing the earlier one.
    listed = lua::LuaView3D::view3DList();
    ASSERT_EQ(listed->length(), 1u);
    // Object identity shows the remaining entry is the same view the script holds as b.
    EXPECT_EQ(listed->get(0).asObject(), lua.run("return b").asObject());
    EXPECT_TRUE(lua.errors().empty());
}

// failureOf gives the error text, and only a substring is checked.
TEST_F(Away3DConstructors, OversizedShapesFailClearly) {
    lua.run("A = Lib.Away3D");
    // A sphere with a million segments each way, and an Elevation with 1000 by 1000, fail with the
    // same message.
    EXPECT_NE(
        apitest::failureOf(lua, "return A.Entities.Mesh.new(A.Primitives.SphereGeometry.new(50, 1e6, 1e6)).bounds")
            .find("too many segments"),
        std::string::npos);
    EXPECT_NE(apitest::failureOf(lua, "A.Extrusions.Elevation.new(nil, nil, 10, 10, 10, 1000, 1000)")
                  .find("too many segments"),
              std::string::npos);
}

TEST_F(Away3DConstructors, CastsReadTheProjectsImages) {
    // A 4×2 opaque bitmap filled with 0xff336699 is encoded as PNG.
    auto pixels = rt::make<nme::BitmapData>(4, 2, true, 0xff336699u);
    std::vector<uint8_t> png = nme::encodePng(pixels->surface());
    // Files under assets/project are addressed by scripts from "/", so this one is
    // '/img/tile.png'.
    project.write("assets/project/img/tile.png", std::string(png.begin(), png.end()));
    // This file exists but holds no decodable image, unlike the missing one checked below.
    project.write("assets/project/img/broken.png", "not an image");
    lua.run("A = Lib.Away3D");
    apitest::expectResults(
        lua, {
                 {"A.Utils.Cast.bitmapData(nil) == nil", "true"},
                 {"A.Utils.Cast.bitmapTexture(nil) == nil", "true"},
                 {"A.Utils.Cast.bitmapData('/img/tile.png').width", "4"},
                 {"A.Utils.Cast.bitmapTexture('/img/tile.png').bitmapData.height", "2"},
                 {"A.Utils.Cast.bitmapTexture(Lib.Project.getBytes('/img/tile.png')).width", "4"},
                 {"string.format('%x', A.Utils.Cast.bitmapData('/img/tile.png'):getPixel32(1, 1))", "ff336699"},
             });
    // No crash on what is no image: a clear error instead.
    EXPECT_NE(apitest::failureOf(lua, "A.Utils.Cast.bitmapData('/img/missing.png')").find("bytes is null"),
              std::string::npos);
    // A missing file fails with "bytes is null", while an undecodable one fails with a message
    // naming BitmapData.
    EXPECT_NE(apitest::failureOf(lua, "A.Utils.Cast.bitmapTexture('/img/broken.png')").find("BitmapData"),
              std::string::npos);
    // A number is neither a path nor bytes, so it is rejected with its value in the message.
    EXPECT_NE(apitest::failureOf(lua, "A.Utils.Cast.bitmapData(42)").find("cannot make bitmap data of 42"),
              std::string::npos);
    // A path without its leading slash is rejected even though the file exists.
    EXPECT_NE(apitest::failureOf(lua, "A.Utils.Cast.bitmapData('img/tile.png')").find("Incorrect path"),
              std::string::npos);
}

}  // namespace
