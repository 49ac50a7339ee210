// Table functions read their arguments by position, converted to their declared kind.
#include <gtest/gtest.h>

#include "ApiTestSupport.hpp"
#include "lua/api/Declaration.hpp"
#include "runtime/core/Error.hpp"

namespace api = kestrin::lua::api;
using apitest::LibVm;

namespace {

// Echoes the converted arguments back as an array, so Lua can look at what the body saw.
rt::Ref<rt::Anon> probeTable() {
    auto lib = api::record();
    lib->set("conv", api::function(8, [](const api::Params& p) {
                 return rt::Dynamic(
                     rt::makeArray({rt::Dynamic(p.text(0)), p.text(1, "dflt"), p.integer(2, 7), p.number(3, 2.5),
                                    p.boolean(4), p.boolean(5, true), p.array(6), p.instance<luatest::Probe>(7)}));
             }));
    lib->set("count", api::function(2, [](const api::Params& p) { return rt::Dynamic(int(p.size())); }));
    lib->set("texts", api::function(1, [](const api::Params& p) { return rt::Dynamic(p.texts(0)); }));
    lib->set("typed", api::typed<rt::String, int, bool, rt::Ref<luatest::Probe>>(
                          [](rt::String s, int i, bool b, rt::Ref<luatest::Probe> probe) {
                              return s + ":" + std::to_string(i) + ":" + (b ? "T" : "F") + ":" +
                                     (probe ? std::to_string(probe->count) : "nil");
                          },
                          {rt::Dynamic(), 40, true}));
    lib->set("nothing", api::typed<int>([](int) {}));
    lib->set("boom", api::function(0, [](const api::Params&) -> rt::Dynamic { api::fail("it broke"); }));
    lib->set("Probe",
             api::binding("lua.test.Probe", api::typed<int>([](int n) { return rt::make<luatest::Probe>(n); })));
    lib->set("Bare", api::binding("lua.test.Probe"));
    return lib;
}

TEST(DeclarationTest, ArgumentsAreConvertedByPosition) {
    LibVm lua(probeTable());
    apitest::expectResults(lua, {
                                    // missing positions are nil and take the defaults
                                    {"Lib.conv()[1] == nil", "true"},
                                    {"Lib.conv()[2]", "dflt"},
                                    {"Lib.conv()[3]", "7"},
                                    {"Lib.conv()[4]", "2.5"},
                                    {"Lib.conv()[5]", "false"},
                                    {"Lib.conv()[6]", "true"},
                                    // a value that is not nil is never replaced by the default
                                    {"Lib.conv(nil, '', 0, 0)[2]", ""},
                                    {"Lib.conv(nil, '', 0, 0)[3]", "0"},
                                    {"Lib.conv(nil, '', 0, 0)[4]", "0"},
                                    // texts of numbers, truncated integers
                                    {"Lib.conv(3)[1]", "3"},
                                    {"Lib.conv(1.5)[1]", "1.5"},
                                    {"Lib.conv(nil, nil, 3.9)[3]", "3"},
                                    {"Lib.conv(nil, nil, -3.9)[3]", "-3"},
                                    // booleans given as integers count as true when not 0
                                    {"Lib.conv(nil, nil, nil, nil, 1)[5]", "true"},
                                    {"Lib.conv(nil, nil, nil, nil, 2)[5]", "true"},
                                    {"Lib.conv(nil, nil, nil, nil, true)[5]", "true"},
                                    {"Lib.conv(nil, nil, nil, nil, nil, 0)[6]", "false"},
                                    {"Lib.conv(nil, nil, nil, nil, nil, false)[6]", "false"},
                                    // numeric text counts as its number, for booleans as for numbers
                                    {"Lib.conv(nil, nil, nil, nil, '1')[5]", "true"},
                                    {"Lib.conv(nil, nil, nil, nil, '2.5')[5]", "true"},
                                    {"Lib.conv(nil, nil, nil, nil, ' -3 ')[5]", "true"},
                                    {"Lib.conv(nil, nil, nil, nil, '0.5')[5]", "false"},
                                    {"Lib.conv(nil, nil, nil, nil, nil, '0')[6]", "false"},
                                    {"Lib.conv(nil, nil, nil, nil, nil, 'yes')[6]", "false"},
                                    {"Lib.conv(nil, nil, '1', '2.5')[3]", "1"},
                                    {"Lib.conv(nil, nil, '1', '2.5')[4]", "2.5"},
                                    {"Lib.typed('a', 1, '1')", "a:1:T:nil"},
                                    {"Lib.typed('a', 1, '0')", "a:1:F:nil"},
                                    // arrays only as arrays
                                    {"#Lib.conv(nil, nil, nil, nil, nil, nil, {1, 2})[7]", "2"},
                                    {"Lib.conv(nil, nil, nil, nil, nil, nil, 'x')[7] == nil", "true"},
                                    {"Lib.texts({1, 2.5, 'a'})[2]", "2.5"},
                                    {"Lib.texts('a') == nil", "true"},
                                    // an instance of the class passes, another host object becomes nil without an error
                                    {"Lib.conv(nil, nil, nil, nil, nil, nil, nil, Lib.Probe.new(4))[8].count", "4"},
                                    {"Lib.conv(nil, nil, nil, nil, nil, nil, nil, Lib.Probe._)[8] == nil", "true"},
                                    // fixed arity: extra arguments are ignored
                                    {"Lib.count(1, 2, 3, 4)", "2"},
                                    {"Lib.count()", "0"},
                                    // typed parameters with defaults for nil
                                    {"Lib.typed('a', 1, 0, Lib.Probe.new(9))", "a:1:F:9"},
                                    {"Lib.typed('a')", "a:40:T:nil"},
                                    {"Lib.typed(nil, nil, 5, Lib.Bare._)", ":40:T:nil"},
                                    {"Lib.nothing(1) == nil", "true"},
                                    // bindings
                                    {"Lib.Bare.new == nil", "true"},
                                    {"Lib.Probe._ ~= nil", "true"},
                                });
    EXPECT_TRUE(lua.errors().empty());
}

TEST(DeclarationTest, FailureIsAMessageRaisedInLua) {
    LibVm lua(probeTable());
    EXPECT_NE(apitest::failureOf(lua, "Lib.boom()").find("it broke"), std::string::npos);
    EXPECT_EQ(apitest::failureOf(lua, "Lib.count()"), "");
    // typed numbers convert by the members' rule: text that is no number is a TypeError
    EXPECT_EQ(apitest::failureOf(lua, "Lib.typed('a', 'many')"),
              "test:1: TypeError: typed: argument 2 must be a number, got a string (\"many\")");
}

TEST(DeclarationTest, UnknownClassFails) { EXPECT_THROW(api::classObject("no.such.Class"), rt::Thrown); }

}  // namespace
