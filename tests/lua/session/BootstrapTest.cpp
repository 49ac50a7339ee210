// The bootstrap every session runs first: print's prefix and joining, require of project modules.
#include "SessionFixture.hpp"

using namespace sessiontest;

namespace {

using BootstrapTest = SessionTest;

TEST_F(BootstrapTest, PrintPrefixesTheCallersPositionAndJoinsWithTabs) {
    run("\n\n\n\n\n\nprint(1, nil, 'x')\nprint()\nprint(nil)\nprint(true, 2.5)", "page.lua");
    EXPECT_EQ(log.at(0), (std::vector<std::string>{"[print @page.lua]:7: 1\tnil\tx", "[print @page.lua]:8: ",
                                                   "[print @page.lua]:9: nil", "[print @page.lua]:10: true\t2.5"}));
    EXPECT_TRUE(log.at(1).empty());
}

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
    EXPECT_EQ(project.reads("/lib/util.lua"), 1) << "the second require reads nothing";
    EXPECT_TRUE(log.at(1).empty()) << log.at(1)[0];
}

TEST_F(BootstrapTest, RequireOfOtherNamesGoesToTheLibraryRequire) {
    run("print(require('string') == string)\n"
        "print(pcall(require, 'no_such_library_module'))");
    auto out = log.at(0);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0], "[print @test.lua]:1: true");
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

}  // namespace
