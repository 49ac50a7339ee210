// The script's 3D views: listed while they live, released once at the end of a run.
#include <gtest/gtest.h>

#include "lua/LuaManager.hpp"
#include "lua/resources/LuaView3D.hpp"
#include "runtime/core/Error.hpp"

namespace {

using kestrin::lua::LuaView3D;

TEST(LuaView3D, ListedFromCreationUntilDisposedAndReleasedAtTheEnd) {
    auto a = LuaView3D::create(), b = LuaView3D::create();
    EXPECT_EQ(a->profile.str(), "baseline");
    EXPECT_EQ(a->contextIndex, -1);
    EXPECT_FALSE(a->forceSoftware);
    EXPECT_NE(a->get_scene(), nullptr);
    EXPECT_NE(a->get_camera(), nullptr);
    ASSERT_EQ(LuaView3D::view3DList()->length(), 2u);
    // By reflection too, as scripts reach it.
    auto viaClass = rt::getField(rt::Dynamic(LuaView3D::staticClass()), rt::String("view3DList"));
    ASSERT_NE(viaClass.as<rt::Array>(), nullptr);
    EXPECT_EQ(viaClass.as<rt::Array>()->length(), 2u);

    a->dispose();
    EXPECT_TRUE(a->get_disposed());
    ASSERT_EQ(LuaView3D::view3DList()->length(), 1u);
    EXPECT_EQ(LuaView3D::view3DList()->get(0).asObject(), b.get());

    auto manager = rt::make<kestrin::lua::LuaManager>();
    manager->initializeTerminate();
    EXPECT_TRUE(b->get_disposed());
    EXPECT_EQ(LuaView3D::view3DList()->length(), 0u);
    // A disposed view refuses to draw instead of touching what it released.
    EXPECT_THROW(b->render(), rt::Thrown);
}

}  // namespace
