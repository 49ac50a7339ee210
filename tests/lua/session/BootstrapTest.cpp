// The bootstrap every session runs first: print's prefix and joining, require of project modules.
#include "SessionFixture.hpp"

using namespace sessiontest;

namespace {

using BootstrapTest = SessionTest;

TEST_F(BootstrapTest, PrintPrefixesTheCallersPositionAndJoinsWithTabs) {
    run("\n\n\n\n\n\nprint(1, nil, 'x')\nprint()\nprint(nil)\nprint(true, 2.5)", "page.lua");
    EXPECT_EQ(log.at(0), (std::vector<std::string>{"[print @page.lua]:7: 1\tnil\tx", "[print @page.lua]:8: ",
                                                   "[print @page.lua]:9: nil", "[print @page.lua]:10: true\t2.5"}));
    // Level 1 is where script errors are logged (see SessionLifecycleTest); none are expected
    // here.
    EXPECT_TRUE(log.at(1).empty());
}

// Project paths are read through project.getText. A module that returns nothing is stored as true
// in package.loaded. A path with no file gets empty text from Project::table, so its require also
// gives true.
TEST_F(BootstrapTest, RequireOfProjectModulesIsCachedAndStoresTrueForNil) {
    project.files["/lib/util.lua"] = "return { twice = function(x) return 2 * x end }";
    project.files["/lib/quiet.lua"] = "local x = 1";
    run("local a = require('/lib/util.lua')\n"
        "local b = require('/lib/util.lua')\n"
        "print(a == b, a.twice(21))\n"
        "print(require('/lib/quiet.lua'), package.loaded['/lib/quiet.lua'])\n"
        "print(require('/missing.lua'))\n");
    EXPECT_EQ(log.at(0), (std::vector<std::string>{"[print @test.lua]:3: true\t42", "[print @test.lua]:4: true\ttrue",
                                                   "[print @test.lua]:5: true"}));
    // Only one read of util.lua shows the second require was answered from package.loaded.
    EXPECT_EQ(project.reads("/lib/util.lua"), 1) << "the second require reads nothing";
    EXPECT_TRUE(log.at(1).empty()) << log.at(1)[0];
}

// Names that are not project paths go to Lua's own require. 'string' gives the string library, and
// an unknown name raises the standard not-found error, which pcall catches. The project table is
// never asked for them.
TEST_F(BootstrapTest, RequireOfOtherNamesGoesToTheLibraryRequire) {
    run("print(require('string') == string)\n"
        "print(pcall(require, 'no_such_library_module'))");
    auto out = log.at(0);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0], "[print @test.lua]:1: true");
    // rfind(prefix, 0) == 0 is a starts-with test, so only the start of the error message is
    // compared.
    EXPECT_EQ(out[1].rfind("[print @test.lua]:2: false\tmodule 'no_such_library_module' not found", 0), 0u) << out[1];
    EXPECT_EQ(project.reads("string"), 0);
}

// The module's own line, once, as the first position a reader or an editor takes; the
// traceback of an uncaught one names the require.
TEST_F(BootstrapTest, SyntaxErrorOfAModuleNamesTheModulesLine) {
    project.files["/bad.lua"] = "return {";
    run("local x = 1\nlocal ok, e = pcall(function() require('/bad.lua') end)\nprint(e)");
    auto out = log.at(0);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].rfind("[print @test.lua]:3: /bad.lua:1: unexpected symbol", 0), 0u) << out[0];
}

// print and require keep working whatever a script does with the global names they use.
TEST_F(BootstrapTest, PrintAndRequireOutliveTheGlobalsTheyUse) {
    project.files["/m.lua"] = "return 'module'";
    // Each script changes a global the bootstrap could use. print and require are first copied to
    // locals so the script still holds them, and each must keep working.
    const char* scripts[] = {
        "debug = true",  "string = nil", "table = 1",  "select = nil", "tostring = nil", "Lib = nil",
        "package = nil", "load = nil",   "type = nil", "pcall = nil",  "error = nil",    "getfenv = nil",
    };
    for (const char* reassign : scripts) {
        // The log keeps growing across the runs in this test, so the size before each run is the
        // baseline for the next check.
        const size_t printed = log.at(0).size();
        run(std::string("local require, print = require, print\n") + reassign +
            "\nprint(require('/m.lua'), require('string') ~= nil, 1)");
        const auto out = log.at(0);
        // On failure, the message shows the last level-1 entry, if any.
        ASSERT_EQ(out.size(), printed + 1) << reassign << ": " << (log.at(1).empty() ? "" : log.at(1).back());
        EXPECT_EQ(out.back(), "[print @test.lua]:3: module\ttrue\t1") << reassign;
    }
    EXPECT_TRUE(log.at(1).empty()) << log.at(1)[0];
}

// When print is called directly by coroutine.wrap or by pcall, no Lua line calls it, so the prefix
// drops the position; a normal call keeps it.
TEST_F(BootstrapTest, PrintWithoutACallingLuaLineHasNoPosition) {
    run("coroutine.wrap(print)('x', 2)\npcall(print, 'y')\nprint('z')");
    EXPECT_EQ(log.at(0), (std::vector<std::string>{"[print]: x\t2", "[print]: y", "[print @test.lua]:3: z"}));
    EXPECT_TRUE(log.at(1).empty()) << log.at(1)[0];
}

// As the library's print: the calling thread's tostring, the one given at start when it has none.
TEST_F(BootstrapTest, PrintUsesTheCallingThreadsTostringAndHidesItsHelpers) {
    // The helpers the bootstrap keeps in package read as nil. Inside a coroutine, print uses that
    // thread's own tostring, and otherwise it uses the global one. A tostring that returns a
    // non-string makes print raise an error, which pcall catches. After tostring = nil, print
    // still works with the tostring it was given at start.
    run("print(package.___luaprint, package.___luarequire)\n"
        "coroutine.wrap(function()\n"
        "  setfenv(0, setmetatable({tostring = function(v) return 'T' end}, {__index = _G}))\n"
        "  print({})\n"
        "end)()\n"
        "tostring = function(v) return 'G' end\n"
        "print(1)\n"
        "tostring = function(v) return 5 end\n"
        "local ok, message = pcall(print, 1)\n"
        "tostring = nil\n"
        "print(ok, message)\n");
    auto out = log.at(0);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[0], "[print @test.lua]:1: nil\tnil");
    EXPECT_EQ(out[1], "[print @test.lua]:4: T");
    EXPECT_EQ(out[2], "[print @test.lua]:7: G");
    EXPECT_EQ(out[3], "[print @test.lua]:11: false\t'tostring' must return a string to 'print'");
}

}  // namespace
