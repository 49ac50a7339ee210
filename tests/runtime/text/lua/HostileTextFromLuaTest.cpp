// Hostile texts given to the text classes from a script: each fails with its own error, in
// bounded time and memory, and the VM goes on working.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "runtime/regex/EReg.hpp"
#include "runtime/text/Json.hpp"
#include "runtime/text/Xml.hpp"
#include "support/ClassVm.hpp"
#include "support/LuaCaseCheck.hpp"

namespace {

// The comma operator runs the three staticClass calls and discards their results, then yields the
// list of class names given to the VM, together with the Lua libraries base, string and table.
struct TextVm : ClassVm {
    TextVm()
        : ClassVm(((void)rt::EReg::staticClass(), (void)rt::Json::staticClass(), (void)rt::Xml::staticClass(),
                   std::initializer_list<const char*>{"Json", "Xml", "EReg", "Utf8"}),
                  {"base", "string", "table"}) {}
    // The case-checking script is prepended to every case list, and a passing list returns "ok".
    std::string check(const std::string& cases) { return run((std::string(kLuaCaseCheck) + cases).c_str()); }
};

TEST(HostileTextFromLua, JsonAndXmlRefuseWithTheirErrors) {
    // Both scripts run in this one VM, so the second also shows that the VM still works after
    // every refusal in the first.
    TextVm lua;
    EXPECT_EQ(lua.check(R"lua(
        local attrs = {}
        for i = 1, 50000 do attrs[i] = "a" .. i .. "='1'" end
        local laughs = '<!DOCTYPE x [<!ENTITY l0 "lol">'
        for i = 1, 9 do laughs = laughs .. '<!ENTITY l' .. i .. ' "' .. string.rep("&l" .. (i - 1) .. ";", 10) .. '">' end
        return check({
            {"json deep", function() return Json.parse(string.rep("[", 1000000)) end, "nesting deeper than 100"},
            -- One past the deepest value that can reach a script: refused by the reader itself.
            {"json past the bridge", function() return Json.parse(string.rep("[", 101) .. string.rep("]", 101)) end,
             "Invalid JSON: nesting deeper than 100 at line 1, column 101"},
            {"json unclosed", function() return Json.parse('{"a":[1,2') end, "Invalid JSON"},
            {"json bad escape", function() return Json.parse('"\\ud800\\x"') end, "invalid escape"},
            {"json control", function() return Json.parse('"a\1"') end, "control character in a string"},
            {"json trailing", function() return Json.parse('1 2') end, "after the value"},
            {"xml deep unclosed", function() return Xml.parse(string.rep("<a>", 1000000)) end, "Unclosed node <a>"},
            {"xml unclosed attribute", function() return Xml.parse('<a b="' .. string.rep("x", 2 ^ 20)) end,
             "Unclosed value of attribute b"},
            {"xml repeated attribute", function() return Xml.parse("<x " .. table.concat(attrs, " ") .. " a7='2'/>") end,
             "Duplicate attribute a7"},
            {"xml unclosed doctype", function() return Xml.parse("<!DOCTYPE x [<!ENTITY e 'a'>") end, "Unclosed DOCTYPE"},
            {"xml entity blow-up", function() return Xml.parse(laughs .. "]><x>&l9;</x>") end,
             "entities expand to more than the document may hold"},
        })
    )lua"),
              "ok");
    // A document's internal entities expand within the bound above; an external one is never
    // read, so no file comes in through one. The deepest JSON a reader takes reaches the script
    // whole, and the VM is still fine after the refusals above.
    EXPECT_EQ(lua.run(R"lua(
        local doc = Xml.parse('<!DOCTYPE x [<!ENTITY a "aaaaaaaaaa"><!ENTITY b "&a;&a;&a;&a;">' ..
                              '<!ENTITY f SYSTEM "file:///etc/hostname">]><x>&b;&f;</x>')
        local deep, levels = Json.parse(string.rep("[", 100) .. "7" .. string.rep("]", 100)), 0
        while type(deep) == "table" do deep, levels = deep[1], levels + 1 end
        return doc:firstElement():firstChild().nodeValue .. " " .. levels .. ":" .. deep .. " " ..
               Json.stringify(Json.parse('[1,"\\ud800"]'))
    )lua"),
              std::string(40, 'a') + "&f; 100:7 [1,\"\xEF\xBF\xBD\"]");
}

TEST(HostileTextFromLua, RegularExpressionsEndAndNameTheirFault) {
    TextVm lua;
    // re keeps its last match between the group cases. "(a+)+$" against thirty a's and a "b"
    // backtracks until the match limit stops it. In "x(a", offset 3 is the end of the pattern.
    EXPECT_EQ(lua.check(R"lua(
        local re = new("EReg", "(a)", "")
        return check({
            {"backtracking", function() return new("EReg", "(a+)+$", ""):match(string.rep("a", 30) .. "b") end,
             "Regexp match error : match limit exceeded"},
            {"unclosed group", function() return new("EReg", "x(a", "") end,
             'Regexp compilation error : missing closing parenthesis at offset 3 in "x(a"'},
            {"huge repetition", function() return new("EReg", "a{99999999}", "") end, "number too big in {} quantifier"},
            {"too large", function() return new("EReg", "(a{65535}){65535}", "") end, "regular expression is too large"},
            {"bad modifier", function() return new("EReg", "a", "q") end, "Regexp unknown modifier : q"},
            {"group past the last", function() re:match("a") return re:matched(2) end, "Invalid group 2"},
            {"negative group", function() re:match("a") return re:matched(-1) end, "Invalid group -1"},
            {"nothing matched", function() re:match("b") return re:matched(0) end, "No string matched"},
        })
    )lua"),
              "ok");
    // The callback's own match on "zzaz" yields "a", and the walk over "xaya" continues where it
    // was, giving "xa!ya!". "\255\254\237\160\128" holds five bad bytes, so its length is 5.
    EXPECT_EQ(lua.run(R"lua(
        local re = new("EReg", "a", "g")
        -- A callback that runs other matches on the same expression leaves the walk as it was.
        local mapped = re:map("xaya", function(r) r:match("zzaz") return r:matched(0) .. "!" end)
        return mapped .. " " .. new("EReg", "(a)", ""):replace("ab", "[$1]") .. " " .. Utf8.length("\255\254\237\160\128")
    )lua"),
              "xa!ya! [a]b 5");
}

// Every search stays under the match limit, but thousands of costly matches in one replace
// would hold the thread for minutes: the stop of the VM ends the walk between two of them.
TEST(HostileTextFromLua, AStopEndsALongGlobalReplace) {
    TextVm lua;
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));  // well into the replace
        // The stop comes from another thread while run is still busy in the replace.
        lua.vm->interrupt();
    });
    const auto start = std::chrono::steady_clock::now();
    // Each run of 22 a's has no b, so "(a+)+b" backtracks heavily before "x" matches, and this
    // repeats 5000 times in one replace.
    const std::string result = lua.run(R"lua(
        return new("EReg", "(a+)+b|x", "g"):replace(string.rep(string.rep("a", 22) .. "x", 5000), "y")
    )lua");
    const auto took = std::chrono::steady_clock::now() - start;
    stopper.join();
    // The stop surfaces as the VM's own error in the result, not as a finished replace.
    EXPECT_NE(result.find("Lua VM stopped"), std::string::npos) << result;
    // The time bound only holds if the stop takes effect between two searches rather than after
    // the whole walk.
    EXPECT_LT(took, std::chrono::seconds(20));
}

}  // namespace
