// Lib.Project, Lib.Reflect, Lib.Tool and Lib.WebView against real files and the real VM.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "ApiTestSupport.hpp"
#include "TempProject.hpp"
#include "lua/ApiTables.hpp"
#include "lua/api/LuaProject.hpp"
#include "lua/api/LuaReflect.hpp"
#include "lua/api/LuaTool.hpp"
#include "lua/api/LuaWebView.hpp"

using apitest::LibVm;
namespace lua = kestrin::lua;

namespace {

// Builds the Lib table for the fixture's VM from only four declarations, under the keys scripts
// use, so these tests see Project, Reflect, Tool and WebView and nothing else.
rt::Ref<rt::Anon> smallTables() {
    return rt::makeAnon({{"Project", lua::LuaProject::getDeclaration()},
                         {"Reflect", lua::LuaReflect::getDeclaration()},
                         {"Tool", lua::LuaTool::getDeclaration()},
                         {"WebView", lua::LuaWebView::getDeclaration()}});
}

// Members are built in declaration order, so the temporary project exists before the VM and
// outlives it.
class LuaSmallTablesTest : public ::testing::Test {
protected:
    apitest::TempProject project;
    LibVm lua{smallTables()};
};

TEST_F(LuaSmallTablesTest, ProjectReadsPackagedFiles) {
    // The file goes under assets/project, yet scripts reach it as /lib/mod.lua, so project paths
    // are rooted at that folder.
    project.write("assets/project/lib/mod.lua", "return 1");
    // Each pair is a Lua expression and the string it must give. The C++ text "\\\\" becomes Lua's
    // '\\', one backslash, so the third case shows that spaces around a path are trimmed and
    // backslashes work as separators. A missing file gives '' from getText but nil from getBytes.
    // The length 8 is the byte count of "return 1".
    apitest::expectResults(
        lua, {
                 {"Lib.Project.isExported", "true"},
                 {"Lib.Project.getText('/lib/mod.lua')", "return 1"},
                 {"Lib.Project.getText('  \\\\lib\\\\mod.lua ')", "return 1"},
                 {"Lib.Project.getText('/missing.lua') == ''", "true"},
                 {"Lib.Project.getBytes('/missing.lua') == nil", "true"},
                 {"Lib.Project.getBytes('/lib/mod.lua').length", "8"},
                 {"Lib.Reflect.callMethodSafe(Lib.Project, 'getText', {'/lib/mod.lua'}, error)", "return 1"},
             });
    // The missing-file reads return values rather than raising, so nothing reached the VM's error
    // list.
    EXPECT_TRUE(lua.errors().empty());
}

// A path without a leading slash is refused with the path echoed in the message. Blank and nil
// paths both give "Empty path", from getBytes as from getText.
TEST_F(LuaSmallTablesTest, BadProjectPathsFail) {
    EXPECT_NE(apitest::failureOf(lua, "Lib.Project.getText('lib/mod.lua')").find("Incorrect path: lib/mod.lua"),
              std::string::npos);
    EXPECT_NE(apitest::failureOf(lua, "Lib.Project.getBytes('   ')").find("Empty path"), std::string::npos);
    EXPECT_NE(apitest::failureOf(lua, "Lib.Project.getText(nil)").find("Empty path"), std::string::npos);
}

TEST_F(LuaSmallTablesTest, CallMethodSafeReportsOnceOrStaysSilent) {
    // On failure callMethodSafe returns nil. With a function as handler, the message is passed
    // once, so seen holds one entry. With a nil handler, calling the missing method 'nothing'
    // fails without a message and still returns nil.
    rt::Dynamic v = lua.run(R"(
        local seen = {}
        local r = Lib.Reflect.callMethodSafe(Lib.Project, 'getText', {'x.lua'}, function(e) seen[#seen + 1] = e end)
        local silent = Lib.Reflect.callMethodSafe(Lib.Project, 'nothing', {}, nil)
        return tostring(r) .. '|' .. #seen .. '|' .. seen[1] .. '|' .. tostring(silent))");
    EXPECT_EQ(rt::toString(v).str(), "nil|1|Incorrect path: x.lua|nil");
    // Neither failure lands in the VM's error list; the handler was the only place the message
    // went.
    EXPECT_TRUE(lua.errors().empty());
}

TEST_F(LuaSmallTablesTest, CallMethodReachesStaticsAndFailsOnMissingMembers) {
    // Lib.X._ reaches the static side of a table. isSupported gives false here, and isObject({})
    // gives true for a plain Lua table.
    EXPECT_EQ(rt::toString(lua.run("return Lib.Reflect.callMethod(Lib.WebView._, 'isSupported', {})")).str(), "false");
    EXPECT_EQ(rt::toString(lua.run("return Lib.Reflect.callMethod(Lib.Reflect._, 'isObject', {{}})")).str(), "true");
    // failureOf returns the error text, so a non-empty result is enough to show that a missing
    // method and a nil target both raise.
    EXPECT_NE(apitest::failureOf(lua, "Lib.Reflect.callMethod(Lib.Project, 'nothing', {})"), "");
    EXPECT_NE(apitest::failureOf(lua, "Lib.Reflect.callMethod(nil, 'x', nil)"), "");
    // args that are not an array: the method runs without arguments
    EXPECT_EQ(rt::toString(lua.run("return Lib.Reflect.callMethod(Lib.WebView._, 'isSupported', 5)")).str(), "false");
}

// No arguments, a table and a number all fail with the same message.
TEST_F(LuaSmallTablesTest, LuacAlwaysFails) {
    for (const char* call : {"Lib.Tool.luac()", "Lib.Tool.luac({'a', 'b'})", "Lib.Tool.luac(3)"})
        EXPECT_NE(apitest::failureOf(lua, call).find("Lua JIT doesn't support LUAC"), std::string::npos) << call;
}

// Called from C++ directly, on a file at the project's own root rather than under assets/project.
// With true the call gives the file's text, with false a non-null object, and a missing file gives
// null either way.
TEST_F(LuaSmallTablesTest, ResourceReadsTheFileItself) {
    project.write("start.lua", "print(1)");
    EXPECT_EQ(rt::toString(lua::LuaProject::getResource("start.lua", true)).str(), "print(1)");
    EXPECT_TRUE(lua::LuaProject::getResource("none.lua", true).isNull());
    EXPECT_TRUE(lua::LuaProject::getResource("none.lua", false).isNull());
    EXPECT_NE(lua::LuaProject::getResource("start.lua", false).asObject(), nullptr);
}

}  // namespace

namespace {

// SessionUnderTest builds a full session, so Lib holds all twelve tables listed in the script, not
// the fixture's four. Each traced line comes back with "@0" appended.
TEST(LibInSession, EveryTableIsRegisteredUnderItsKey) {
    apitest::SessionUnderTest under;
    under.run(R"(
        local keys = {'Away3D', 'Media', 'OAuth', 'Reflect', 'Str', 'SQLight', 'Sys', 'Tool', 'Web', 'WebServer', 'WebView', 'Project'}
        local out = {}
        for _, k in ipairs(keys) do out[#out + 1] = k .. '=' .. type(Lib[k]) end
        Lib.Sys.trace(table.concat(out, ' '))
        Lib.Sys.trace(tostring(Lib.Project.isExported) .. ' ' .. Lib.Sys.version .. ' ' .. Lib.Str.substr('hello', 1, 3))
    )");
    // substr('hello', 1, 3) is 'ell': the start 1 is zero-based and 3 is a byte count.
    EXPECT_EQ(under.logged(),
              (std::vector<std::string>{
                  "Away3D=table Media=table OAuth=table Reflect=table Str=table SQLight=table Sys=table "
                  "Tool=table Web=table WebServer=table WebView=table Project=table@0",
                  "true 1.8.0 ell@0"}));
}

}  // namespace

namespace {

// The tables are built on first use; enumerating Lib must still see every one of them.
TEST(LibInSession, PairsAndNextListEveryTableOfAFreshSession) {
    // Builds the expected line from kApiTableOrder plus Project, sorted the way table.sort orders
    // the script's list and joined as "key=table" with single spaces.
    std::vector<std::string> keys(std::begin(lua::kApiTableOrder), std::end(lua::kApiTableOrder));
    keys.push_back("Project");
    std::sort(keys.begin(), keys.end());
    std::string expected;
    for (const std::string& k : keys) expected += (expected.empty() ? "" : " ") + k + "=table";
    apitest::SessionUnderTest under;
    under.run(R"(
        local seen = {}
        for k, v in pairs(Lib) do seen[#seen + 1] = k .. '=' .. type(v) end
        table.sort(seen)
        Lib.Sys.trace(table.concat(seen, ' '))
    )");
    // A second, fresh session counts keys with next alone, so the count must equal keys.size()
    // with no earlier pairs call or read.
    apitest::SessionUnderTest byNext;
    byNext.run(R"(
        local count, key = 0, next(Lib)
        while key ~= nil do count = count + 1 key = next(Lib, key) end
        Lib.Sys.trace(count .. ' ' .. select(2, pcall(pairs, nil)))
        Lib.Sys.trace(select(2, pcall(function() local f = next() end)))
    )");
    EXPECT_EQ(under.logged(), std::vector<std::string>{expected + "@0"});
    // The pcall messages use standard Lua wording. The second begins with "test:5:", the chunk
    // name and the line of the bare next() call.
    EXPECT_EQ(byNext.logged(),
              (std::vector<std::string>{
                  std::to_string(keys.size()) + " bad argument #1 to 'pairs' (table expected, got nil)@0",
                  "test:5: bad argument #1 to 'next' (table expected, got no value)@0"}));
}

// Enumeration lists a table not used yet as a stand-in that becomes the table on first use:
// read, enumerated or written to.
TEST(LibInSession, TablesListedByEnumerationWorkOnFirstUse) {
    apitest::SessionUnderTest under;
    // The first pairs loop lists every table before any is used. The script then reads Sys and
    // Str, enumerates Str and SQLight, and writes WebView.extra. rawequal checks that Lib.Sys
    // gives the same table on each read.
    under.run(R"(
        for _ in pairs(Lib) do end
        local sys, str = Lib.Sys, Lib.Str
        local members = 0
        for k in pairs(str) do members = members + 1 end
        Lib.Sys.trace(str.substr('hello', 1, 3) .. ' ' .. tostring(members > 0) .. ' ' .. tostring(rawequal(sys, Lib.Sys)))
        Lib.Sys.trace(tostring(next(Lib.SQLight) ~= nil) .. ' ' .. type(Lib.Reflect.callMethod))
        Lib.WebView.extra = 1
        Lib.Sys.trace(tostring(Lib.WebView.extra) .. ' ' .. tostring(next(Lib.WebView) ~= nil))
    )");
    // ASSERT on the count stops the index reads below from going past the end. The first logged
    // line is printed on failure.
    ASSERT_EQ(under.logged().size(), 3u) << under.logged()[0];
    EXPECT_EQ(under.logged()[0], "ell true true@0");
    EXPECT_EQ(under.logged()[1], "true function@0");
    EXPECT_EQ(under.logged()[2], "1 true@0");
}

}  // namespace
