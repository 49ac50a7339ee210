// The project path check and the eager globals record.
#include <gtest/gtest.h>

#include "SessionFixture.hpp"
#include "lua/DefaultLuaVars.hpp"
#include "support/NetTestSupport.hpp"

using kestrin::lua::DefaultLuaVars;

namespace {

// normalizePath trims spaces and tabs and turns backslashes into slashes. It refuses a path that
// is empty after trimming, or one that does not start at the root, naming the trimmed path in the
// error. getPathContent throws here because this test connects no project.
TEST(DefaultLuaVars, NormalizePathTrimsTurnsBackslashesAndWantsARoot) {
    EXPECT_EQ(DefaultLuaVars::normalizePath(rt::String("  \\a\\b.lua \t")), "/a/b.lua");
    EXPECT_EQ(DefaultLuaVars::normalizePath(rt::String("/x")), "/x");
    struct Case {
        rt::String path;
        const char* error;
    };
    for (const Case& c : {Case{rt::String(), "Empty path"}, Case{rt::String("   "), "Empty path"},
                          Case{rt::String(" a.lua "), "Incorrect path: a.lua"}})
        EXPECT_EQ(rt::toString(nettest::thrownValue([&] { DefaultLuaVars::normalizePath(c.path); })), c.error);
    EXPECT_EQ(rt::toString(nettest::thrownValue([] { DefaultLuaVars::getPathContent(rt::String("/a.lua")); })),
              "Project not connected.");
}

using GlobalsTest = sessiontest::SessionTest;

// The Lib record has thirteen entries: the twelve tables listed below plus Project. Each table is
// present even with no builder registered, and Project must equal the session's luaProject.
TEST_F(GlobalsTest, GetNMEGivesEveryTableAndTheSessionsProject) {
    auto session = make();
    rt::Dynamic lib = rt::getField(DefaultLuaVars::getNME(*manager, *session), rt::String("Lib"));
    auto* record = lib.as<rt::Anon>();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->size(), 13u);
    for (const char* key :
         {"Away3D", "Media", "OAuth", "Reflect", "Str", "SQLight", "SVG", "Sys", "Tool", "Web", "WebServer", "WebView"})
        EXPECT_TRUE(rt::Dynamic(record->get(key)).as<rt::Anon>())
            << key << ": a table, empty when nobody registered it";
    EXPECT_TRUE(rt::equals(record->get("Project"), session->luaProject));
}

}  // namespace
