// Host containers that scripts make hold themselves or nest far deeper than a stack could
// recurse: their text forms and comparisons fail with their errors, freeing them and walking a
// scene of them work, and the script goes on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PlayerRun.hpp"

namespace {

using namespace player_test;

struct Case {
    const char* name;
    const char* script;  // ends by printing "alive"
    const char* expected;  // in the output
};

// Each script's helpers: a list or a string map holding itself, and chains of them.
const char* kPrelude =
    "local List = Lib.Sys.List\n"
    "local function map() return Lib.OAuth.Client.strToMap('') end\n"
    "local function selfList() local l = List.new() l:add(l) return l end\n"
    "local function chain(make, add, n) local v = make() for i = 1, n do local o = make() add(o, v) v = o end return v "
    "end\n"
    "local function listChain(n) return chain(List.new, function(o, v) o:add(v) end, n) end\n"
    "local function mapChain(n) return chain(map, function(o, v) o:set('next', v) end, n) end\n";

void expectCases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        fs::path bundle = scriptBundle(c.name, {{"Main.lua", std::string(kPrelude) + c.script + "\nprint('alive')\n"}});
        Outcome o = play(kPlayer, bundle, "KESTRIN_HEADLESS=1 KESTRIN_VIRTUAL_CLOCK=1 KESTRIN_FRAMES=5");
        fs::remove_all(bundle);
        EXPECT_EQ(o.status, 0) << c.name << ": " << o.out << o.err;
        EXPECT_NE(o.out.find(c.expected), std::string::npos) << c.name << ": " << o.out;
        EXPECT_NE(o.out.find("alive"), std::string::npos) << c.name << ": " << o.out;
    }
}

TEST(NestedStructures, AContainerHoldingItselfHasNoTextForm) {
    expectCases({
        {"list_to_string", "local l = selfList() print(pcall(l.toString, l)) l:clear()",
         "toString: the value contains itself"},
        {"print_of_a_list", "local l = selfList() print(pcall(print, l)) l:clear()",
         "toString: the value contains itself"},
        {"str_string", "local l = selfList() print(pcall(Lib.Str.string, l)) l:clear()",
         "toString: the value contains itself"},
        {"reflect_compare",
         "local a, b = selfList(), selfList() print(pcall(Lib.Reflect.compare, a, b)) a:clear() b:clear()",
         "toString: the value contains itself"},
        {"string_map", "local m = map() m:set('self', m) print(pcall(m.toString, m)) m:clear()",
         "toString: the value contains itself"},
        {"list_in_a_map_in_the_list",
         "local l = List.new() local m = map() m:set('l', l) l:add(m) print(pcall(Lib.Str.string, l)) l:clear()",
         "toString: the value contains itself"},
    });
}

TEST(NestedStructures, DeepChainsFailTheirTextFormAndAreFreed) {
    expectCases({
        {"deep_lists",
         "local l = listChain(300000) print(pcall(l.toString, l)) l = nil collectgarbage() collectgarbage()",
         "toString: nesting deeper than 512"},
        {"deep_maps",
         "local m = mapChain(300000) print(pcall(Lib.Str.string, m)) m = nil collectgarbage() collectgarbage()",
         "toString: nesting deeper than 512"},
        {"deep_lists_compared",
         "local a, b = listChain(100000), listChain(100000) print(pcall(Lib.Reflect.compare, a, b)) a, b = nil "
         "collectgarbage()",
         "toString: nesting deeper than 512"},
        {"shallow_lists_whole", "print(listChain(3):toString())", "{{{{}}}}"},
    });
}

// Built from the bottom up, since every add looks for the child among the parent's own parents.
TEST(NestedStructures, ADeepSceneOfContainersIsWalkedAndFreed) {
    expectCases({
        {"deep_scene",
         "local C = Lib.Away3D.Containers.ObjectContainer3D\n"
         "local leaf = C.new() local top = leaf\n"
         "for i = 1, 100000 do local c = C.new() c:addChild(top) top = c end\n"
         "top.x = 5 local x = leaf.scenePosition.x\n"
         "local scene = Lib.Away3D.Containers.Scene3D.new() scene:addChild(top)\n"
         "top.y = 7 local inScene, y = leaf.scene ~= nil, leaf.scenePosition.y\n"
         "scene:removeChild(top) print('scene', x, inScene, y, leaf.scene == nil)\n"
         "top, leaf, scene = nil collectgarbage() collectgarbage()",
         "scene\t5\ttrue\t7\ttrue"},
    });
}

}  // namespace
