/*
 * Checks the shape of the Lua media table that LuaMedia::getDeclaration builds. walk tallies
 * records, bindings and leaf values over the whole tree, and at follows a dotted path through
 * nested records. The tests compare those tallies and record sizes with fixed expected counts, and
 * check function arities and bound kit classes at chosen paths. They compare object identity
 * between two declarations to tell per-session parts from shared ones. They also check each golden
 * kit constant against the record that mediaLayout assigns to its class.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "kit/constants/KitConstantsGolden.hpp"
#include "lua/api/media/LuaMedia.hpp"
#include "lua/api/media/MediaLayout.hpp"
#include "runtime/core/Class.hpp"
#include "runtime/core/LazyRecord.hpp"

namespace {

using kestrin::lua::LuaMedia;

// Tallies filled in by walk. Every field starts at zero, so each test passes a fresh Counts to one
// walk.
struct Counts {
    int records = 0, bindings = 0, withNew = 0, boundClasses = 0, classObjects = 0, functions = 0, integers = 0,
        strings = 0;
    std::set<std::string> unboundBindings;  // bindings whose class the kit does not have yet
};

// Depth-first count. A record with a "_" field is a binding: a null "_" puts the record's path in
// unboundBindings, and any other value counts as a bound class. Each other field is either a
// nested record, recursed into with a dotted path such as "Display" then "Display.Sprite", or a
// leaf counted by kind. Leaves that are none of the four kinds are not counted.
void walk(const rt::Anon& record, const std::string& path, Counts& c) {
    ++c.records;
    if (record.has("_")) {
        ++c.bindings;
        if (record.get("_").isNull()) c.unboundBindings.insert(path);
        else ++c.boundClasses;
        // withNew counts only bindings that expose new. The new field itself is still visited in
        // the loop below, so a function there is also counted in functions.
        if (record.has("new")) ++c.withNew;
    }
    for (size_t i = 0; i < record.size(); ++i) {
        const std::string name = record.nameAt(i).str();
        const rt::Dynamic& v = record.valueAt(i);
        // Skipping "_" here keeps a binding's class out of classObjects; it was already counted as
        // a bound class above.
        if (name == "_") continue;
        // The record test comes first in this chain, so the order of the branches decides which
        // single tally a value lands in.
        if (auto* child = rt::LazyRecord::recordIn(v)) walk(*child, path.empty() ? name : path + "." + name, c);
        else if (v.as<rt::Function>()) ++c.functions;
        else if (v.as<rt::Class>()) ++c.classObjects;
        else if (v.isInt()) ++c.integers;
        else if (v.isString()) ++c.strings;
    }
}

// Resolves a dotted path one key at a time, starting from the table itself; "Display.stage" reads
// "Display" from the top record and then "stage" from that. As soon as an intermediate value is
// not a record, it returns a null Dynamic, so a path running through a leaf gives null instead of
// throwing. A missing key gives whatever record->get returns for it.
rt::Dynamic at(const rt::Ref<rt::Anon>& table, const std::string& path) {
    rt::Dynamic v(table);
    size_t from = 0;
    // The condition admits from == path.size(), so a trailing dot reads an empty key, and an empty
    // path reads the key "" from the top record. Only the break on the last segment ends the loop.
    while (from <= path.size()) {
        const size_t dot = path.find('.', from);
        const std::string key = path.substr(from, dot == std::string::npos ? std::string::npos : dot - from);
        auto* record = rt::LazyRecord::recordIn(v);
        if (!record) return rt::Dynamic();
        v = record->get(key);
        if (dot == std::string::npos) break;
        from = dot + 1;
    }
    return v;
}

}  // namespace

// Walks the declaration built with null arguments and checks every tally. The integer and string
// totals here are the same ones ConstantsMatchTheKitsGoldenList counts from the golden list.
TEST(MediaTable, HoldsEveryRecordBindingFunctionAndConstant) {
    Counts c;
    walk(*LuaMedia::getDeclaration(nullptr, nullptr), "", c);
    EXPECT_EQ(c.records, 102);
    EXPECT_EQ(c.bindings, 73);
    EXPECT_EQ(c.withNew, 59);
    EXPECT_EQ(c.classObjects, 17);
    EXPECT_EQ(c.functions, 65);
    EXPECT_EQ(c.integers, 160);
    EXPECT_EQ(c.strings, 96);
    // Every binding holds its kit class.
    EXPECT_EQ(c.unboundBindings, std::set<std::string>{});
    // boundClasses must equal bindings; together with the empty set above, this means no binding's
    // "_" is null.
    EXPECT_EQ(c.boundClasses, 73);
    // Every mediaLayout entry must have a null awaits field; the failure message names the entry's
    // path.
    for (const auto& entry : kestrin::lua::media::mediaLayout()) EXPECT_EQ(entry.awaits, nullptr) << entry.path;
}

TEST(MediaTable, TopLevelAndTheRecordsScriptsNameByShape) {
    auto media = LuaMedia::getDeclaration(nullptr, nullptr);
    EXPECT_EQ(media->size(), 18u);
    EXPECT_EQ(rt::LazyRecord::recordIn(at(media, "Display"))->size(), 26u);
    // has tells a key that is present from one that is missing. The next line then shows that
    // stage's value is null in a declaration made with null arguments.
    EXPECT_TRUE(rt::LazyRecord::recordIn(at(media, "Display"))->has("stage"));
    EXPECT_TRUE(at(media, "Display.stage").isNull());
    EXPECT_EQ(rt::LazyRecord::recordIn(at(media, "Net"))->size(), 8u);
    EXPECT_EQ(rt::LazyRecord::recordIn(at(media, "Geom"))->size(), 8u);
    EXPECT_EQ(rt::LazyRecord::recordIn(at(media, "Text"))->size(), 10u);
    EXPECT_EQ(rt::LazyRecord::recordIn(at(media, "Display3D"))->size(), 11u);
    EXPECT_EQ(rt::LazyRecord::recordIn(at(media, "Events"))->size(), 16u);
    // Each of these new paths must read as null through at.
    for (const char* key : {"Camera.new", "Capabilities.new", "ClipboardFormats.new", "Events.StageVideoEvent.new",
                            "System.new", "Display.BlendMode.new"})
        EXPECT_TRUE(at(media, key).isNull()) << key;
    struct Arity {
        const char* path;
        int arity;
    };
    for (const Arity& a : {Arity{"System.exit", 1},
                           {"System.restart", 1},
                           {"System.gc", 0},
                           {"System.getURL", 2},
                           {"Clipboard.new", 0},
                           {"Text.Font.registerFontData", 2},
                           {"Text.Font.unregisterFontData", 1},
                           {"Events.TouchEvent.new", 15},
                           {"Events.MouseEvent.new", 13},
                           {"Display.BitmapData.new", 5}}) {
        // ASSERT ends this test before fn is dereferenced when the path does not hold a function.
        auto* fn = at(media, a.path).as<rt::Function>();
        ASSERT_TRUE(fn) << a.path;
        EXPECT_EQ(fn->arity(), a.arity) << a.path;
    }
    // Both a binding's "_" (as in "System._") and a class stored directly (as in
    // "Display.SpreadMethod") must be the very object Class::resolve returns for the kit name.
    EXPECT_EQ(at(media, "System._").as<rt::Class>(), rt::Class::resolve("nme.system.System"));
    EXPECT_EQ(at(media, "Display.BlendMode._").as<rt::Class>(), rt::Class::resolve("nme.display.BlendMode"));
    EXPECT_EQ(at(media, "Display.SpreadMethod").as<rt::Class>(), rt::Class::resolve("nme.display.SpreadMethod"));
    EXPECT_EQ(at(media, "Net.URLLoader._").as<rt::Class>(), rt::Class::resolve("nme.net.URLLoader"));
}

// What reads its session (the stage, the run's exit, the lists of sounds and timers) is each
// session's own, and so are the records on the way to it; the rest is made once for all.
TEST(MediaTable, SessionsShareWhatReadsNothingOfThem) {
    // Two declarations stand for two sessions. Comparing the objects at each path through asObject
    // tells per-session parts from shared ones.
    auto a = LuaMedia::getDeclaration(nullptr, nullptr);
    auto b = LuaMedia::getDeclaration(nullptr, nullptr);
    for (const char* own : {"Display", "System", "System.exit", "Audio.Sound.new", "Utils.Timer.new", "Text.Font"})
        EXPECT_NE(at(a, own).asObject(), at(b, own).asObject()) << own;
    for (const char* shared :
         {"Display.Sprite", "Display.Sprite.new", "Display.Sprite._", "Net", "System.gc", "Utils.ByteArray"})
        EXPECT_EQ(at(a, shared).asObject(), at(b, shared).asObject()) << shared;
}

// For each golden constant, this finds the record mediaLayout assigns to its kit class and reads
// the constant there. It then checks the value's kind and its string form against the golden
// value.
TEST(MediaTable, ConstantsMatchTheKitsGoldenList) {
    // Where each kit class's constants stand in the table.
    std::map<std::string, std::string> pathOf;
    // Entries of kind Constants and entries flagged withConstants both hold constants. If two such
    // entries name the same kitClass, the later one's path wins in the map.
    for (const auto& entry : kestrin::lua::media::mediaLayout())
        if (entry.kind == kestrin::lua::media::EntryKind::Constants || entry.withConstants)
            pathOf[entry.kitClass] = entry.path;
    auto media = LuaMedia::getDeclaration(nullptr, nullptr);
    int integers = 0, strings = 0;
    for (const auto& g : goldens::kGolden) {
        // ASSERT stops at the first class with no record. Otherwise pathOf[g.cls] below would
        // insert an empty path and read from the wrong place.
        ASSERT_TRUE(pathOf.count(g.cls)) << g.cls << " has no record in the table";
        const rt::Dynamic got = at(media, pathOf[g.cls] + "." + g.name);
        if (g.value.isString()) {
            ++strings;
            EXPECT_TRUE(got.isString()) << g.cls << "." << g.name;
        } else {
            ++integers;
            EXPECT_TRUE(got.isInt()) << g.cls << "." << g.name;
        }
        // Comparing the rt::toString forms checks the value itself, beyond the kind checked above.
        EXPECT_EQ(rt::toString(got).str(), rt::toString(g.value).str()) << g.cls << "." << g.name;
    }
    // These totals tie the golden list to the integers and strings that the walk in the first test
    // counts in the table.
    EXPECT_EQ(integers, 160);
    EXPECT_EQ(strings, 96);
}
