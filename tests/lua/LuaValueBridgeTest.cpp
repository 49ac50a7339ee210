// Values across the bridge: copies of records and arrays, functions and host objects by
// reference, members of host objects by name.
#include <gtest/gtest.h>

#include <vector>

#include "LuaTestSupport.hpp"
#include "runtime/core/Class.hpp"
#include "runtime/core/Error.hpp"
#include "runtime/core/LazyRecord.hpp"

using namespace luatest;

namespace {

rt::Dynamic echo() {
    return fn(1, [](rt::Args a) { return rt::arg(a, 0); });
}

class LuaValueBridgeTest : public ::testing::Test {
protected:
    void SetUp() override { t.vm->setVars(rt::makeAnon({{"echo", echo()}})); }
    TestVm t;
};

TEST_F(LuaValueBridgeTest, ScalarsAndStringsRoundTrip) {
    struct Case {
        const char* chunk;
        rt::Dynamic expected;
        rt::Dynamic::Type type;
    };
    const Case cases[] = {
        {"return echo(3)", 3, rt::Dynamic::Type::Int},
        {"return echo(-2147483648)", -2147483647 - 1, rt::Dynamic::Type::Int},
        {"return echo(2^31)", 2147483648.0, rt::Dynamic::Type::Float},
        {"return echo(1.5)", 1.5, rt::Dynamic::Type::Float},
        {"return echo(true)", true, rt::Dynamic::Type::Bool},
        {"return echo(nil)", rt::Dynamic(), rt::Dynamic::Type::Null},
        {"return #echo('a\\0b')", 3, rt::Dynamic::Type::Int},
        {"return echo('a\\0b')", rt::String("a\0b", 3), rt::Dynamic::Type::String},
    };
    for (const Case& c : cases) {
        rt::Dynamic v = t.run(c.chunk);
        EXPECT_EQ(v.type(), c.type) << c.chunk;
        EXPECT_TRUE(rt::equals(v, c.expected)) << c.chunk << " gave " << rt::toString(v).str();
    }
    EXPECT_TRUE(t.errors.messages().empty());
}

TEST_F(LuaValueBridgeTest, TablesBecomeArraysOrRecords) {
    rt::Dynamic v = t.run("return {1, 'two', {x = 3, y = {4, 5}}}");
    auto* array = v.as<rt::Array>();
    ASSERT_NE(array, nullptr);
    ASSERT_EQ(array->length(), 3u);
    EXPECT_TRUE(rt::equals(array->get(1), "two"));
    auto* record = array->get(2).as<rt::Anon>();
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(rt::equals(record->get("x"), 3));
    ASSERT_NE(record->get("y").as<rt::Array>(), nullptr);
    EXPECT_TRUE(rt::equals(record->get("y").as<rt::Array>()->get(1), 5));

    // Other keys make a record, number keys as their text; so do integer keys far apart.
    rt::Ref<rt::Anon> sparse = t.run("return {[1] = 'a', [10] = 'c'}").ref<rt::Anon>();
    ASSERT_NE(sparse, nullptr);
    EXPECT_TRUE(rt::equals(sparse->get("10"), "c"));
    EXPECT_NE(t.run("return {[0] = 'a', [1] = 'b'}").as<rt::Anon>(), nullptr);
    EXPECT_NE(t.run("return {[1] = 'a', [1.5] = 'b'}").as<rt::Anon>(), nullptr);
    rt::Ref<rt::Anon> empty = t.run("return {}").ref<rt::Anon>();
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->size(), 0u);
}

// Positive integer keys up to about twice their number make an array, holes as nulls; host
// arrays come back as they went, nulls and empty ones included.
TEST_F(LuaValueBridgeTest, ArraysWithHolesAndEmptyArraysRoundTrip) {
    const std::pair<const char*, const char*> fromLua[] = {
        {"return {1, nil, 3}", "[1,null,3]"},
        {"return {[2] = 'b', [4] = 'd'}", "[null,b,null,d]"},
        {"return {nil, 2}", "[null,2]"},
    };
    for (const auto& [chunk, expected] : fromLua) {
        rt::Dynamic v = t.run(chunk);
        ASSERT_NE(v.as<rt::Array>(), nullptr) << chunk << " gave " << rt::toString(v).str();
        EXPECT_EQ(rt::toString(v).str(), expected) << chunk;
    }
    const std::vector<rt::Dynamic> none;
    const rt::Ref<rt::Array> fromHost[] = {
        rt::makeArray({1, rt::Dynamic(), 3}),
        rt::makeArray(none),
        rt::makeArray({rt::Dynamic()}),
        rt::makeArray({1, rt::Dynamic(), rt::Dynamic()}),
        rt::makeArray({1, rt::Dynamic(), rt::Dynamic(), rt::Dynamic(), rt::Dynamic(), rt::Dynamic(), 7}),
        rt::makeArray({rt::makeArray(none), rt::makeArray({rt::Dynamic(), 2})}),
    };
    for (const rt::Ref<rt::Array>& array : fromHost) {
        rt::Dynamic back = t.vm->call("echo", rt::makeArray({array}));
        ASSERT_NE(back.as<rt::Array>(), nullptr) << rt::toString(array).str() << " gave " << rt::toString(back).str();
        EXPECT_EQ(rt::toString(back).str(), rt::toString(array).str());
        // Through a table held in Lua too.
        t.vm->setVars(rt::makeAnon({{"kept", array}}));
        EXPECT_EQ(rt::toString(t.run("return kept")).str(), rt::toString(array).str());
    }
    // A changed array reads as it is now: its last item taken away, or one added far behind.
    t.vm->setVars(rt::makeAnon({{"kept", rt::makeArray({1, rt::Dynamic(), 3})}}));
    EXPECT_EQ(rt::toString(t.run("kept[3] = nil return kept")).str(), "[1]");
    t.vm->setVars(rt::makeAnon({{"kept", rt::makeArray({1, rt::Dynamic(), 3})}}));
    EXPECT_EQ(rt::toString(t.run("kept[5] = 5 return kept")).str(), "[1,null,3,null,5]");
    EXPECT_NE(t.run("kept[1000000] = 1 return kept").as<rt::Anon>(), nullptr);
}

// A host Array parameter gets the array, empty tables included.
TEST_F(LuaValueBridgeTest, ArrayParametersTakeTablesWithHolesAndEmptyTables) {
    t.vm->setVars(rt::makeAnon({{"p", rt::make<Probe>(1)}, {"empty", rt::makeArray(std::vector<rt::Dynamic>{})}}));
    const std::pair<const char*, int> cases[] = {
        {"return p:length({1, nil, 3})", 3},
        {"return p:length({})", 0},
        {"return p:length(empty)", 0},
    };
    for (const auto& [chunk, expected] : cases) EXPECT_TRUE(rt::equals(t.run(chunk), expected)) << chunk;
    // A record with fields is no array: refused, as a member refuses a value of another class.
    const std::string refused = rt::toString(t.run("return select(2, pcall(p.length, p, {n = 1}))")).str();
    EXPECT_NE(refused.find("TypeError: lua.test.Probe.length: argument 1 must be an Array or nil, got a table"),
              std::string::npos)
        << refused;
    EXPECT_TRUE(t.errors.messages().empty());
}

TEST_F(LuaValueBridgeTest, HostRecordsAndArraysArriveAsTables) {
    auto nested = rt::makeAnon({{"name", "n"}, {"list", rt::makeArray({10, rt::makeAnon({{"deep", true}})})}});
    t.vm->setVars(rt::makeAnon({{"data", nested}}));
    rt::Dynamic v = t.run(
        "return type(data) .. ':' .. data.name .. ':' .. #data.list .. ':' .. data.list[1] .. ':' .. "
        "tostring(data.list[2].deep)");
    EXPECT_TRUE(rt::equals(v, "table:n:2:10:true")) << rt::toString(v).str();
    // A copy: changes in Lua do not reach the host record.
    t.run("data.name = 'changed'");
    EXPECT_TRUE(rt::equals(nested->get("name"), "n"));
}

TEST_F(LuaValueBridgeTest, CyclesFailWithAnErrorInBothDirections) {
    auto cyclic = rt::make<rt::Anon>();
    cyclic->set("self", cyclic);
    try {
        t.vm->setVars(rt::makeAnon({{"cyclic", cyclic}}));
        ADD_FAILURE() << "a cyclic record went into Lua";
    } catch (const rt::Thrown& e) {
        EXPECT_NE(std::string(e.what()).find("too deeply nested"), std::string::npos) << e.what();
    }
    cyclic->remove("self");

    EXPECT_TRUE(t.run("local c = {} c.c = c return c").isNull());
    ASSERT_EQ(t.errors.messages().size(), 1u);
    EXPECT_NE(t.errors.messages()[0].find("too deeply nested"), std::string::npos);
}

TEST_F(LuaValueBridgeTest, FunctionsCrossByReferenceBothWays) {
    auto kept = rt::makeArray();
    auto keep = fn(1, [kept](rt::Args a) {
        kept->push(rt::arg(a, 0));
        return rt::Dynamic();
    });
    auto host = fn(0, [](rt::Args) { return rt::Dynamic(42); });
    t.vm->setVars(rt::makeAnon({{"keep", keep}, {"host", host}}));

    // One Lua function handed over twice: equal host functions; another one: not equal.
    t.run("local f = function(x) return x * 2 end keep(f) keep(f) keep(function() end)");
    ASSERT_EQ(kept->length(), 3u);
    EXPECT_TRUE(rt::equals(kept->get(0), kept->get(1)));
    EXPECT_FALSE(rt::equals(kept->get(0), kept->get(2)));
    EXPECT_TRUE(rt::equals(rt::callFunction(kept->get(0), std::vector<rt::Dynamic>{21}), 42));

    // A host function goes in and comes back as the same object.
    rt::Dynamic back = t.run("return echo(host)");
    EXPECT_EQ(back.asObject(), host.get());
    EXPECT_TRUE(rt::equals(t.run("return host()"), 42));
    EXPECT_TRUE(rt::equals(t.run("return rawequal(host, echo(host))"), true));

    // A Lua function goes out and comes back as the same Lua function.
    EXPECT_TRUE(rt::equals(t.run("local f = function() end return rawequal(echo(f), f)"), true));
    EXPECT_TRUE(t.errors.messages().empty());
}

TEST_F(LuaValueBridgeTest, HostObjectsKeepTheirIdentity) {
    auto probe = rt::make<Probe>(1);
    t.vm->setVars(rt::makeAnon({{"a", probe}, {"b", probe}, {"other", rt::make<Probe>(1)}}));
    EXPECT_TRUE(rt::equals(t.run("return rawequal(a, b)"), true));
    EXPECT_TRUE(rt::equals(t.run("local t = {} t[a] = 'x' return t[b]"), "x"));
    EXPECT_TRUE(rt::equals(t.run("return a == other"), false));
    EXPECT_EQ(t.run("return echo(a)").asObject(), probe.get());
    EXPECT_TRUE(rt::equals(t.run("return type(a) .. ' ' .. tostring(a)"), "userdata lua.test.Probe"));
}

TEST_F(LuaValueBridgeTest, MembersByName) {
    auto probe = rt::make<Probe>(1);
    t.vm->setVars(rt::makeAnon({{"p", probe}, {"Probe", rt::Dynamic(Probe::staticClass())}}));
    const std::pair<const char*, rt::Dynamic> cases[] = {
        {"return p.count", 1},
        {"p.count = 5 return p.count", 5},
        {"return p.label", "none"},
        {"p.label = 'set' return p.label", "set"},
        {"return p:add(2, 3)", 5},
        {"return p.add(2, 3)", 5},
        {"return p:add(2)", 2},  // a colon call leaving trailing parameters out
        {"return rawequal(p:take(p), p)", true},
        {"return p.take(p)", rt::Dynamic()},  // reads as p:take()
        {"return rawequal(p.add, p.add)", true},  // bound once per object
        {"return Probe.MAX", 10},
        {"return Probe.create(4).count", 4},
        {"return Probe:create(6).count", 6},
        // p has bound methods by now: its members are found through its own environment
        {"return p.count + p.id .. p.label", "12set"},
        {"return p.add == p.add and p.take ~= p.add", true},
    };
    for (const auto& [chunk, expected] : cases)
        EXPECT_TRUE(rt::equals(t.run(chunk), expected)) << chunk << " gave " << rt::toString(t.run(chunk)).str();
    EXPECT_EQ(probe->count, 5);
    EXPECT_EQ(probe->get_label(), "set");
    EXPECT_TRUE(t.errors.messages().empty());
}

// Objects of one class bind methods each to itself, the first binding of the class and the later
// ones alike, and still reach their other members.
TEST_F(LuaValueBridgeTest, ObjectsOfOneClassBindTheirOwnMethods) {
    t.vm->setVars(rt::makeAnon(
        {{"a", rt::make<Probe>(1)}, {"b", rt::make<Probe>(2)}, {"Probe", rt::Dynamic(Probe::staticClass())}}));
    const std::pair<const char*, rt::Dynamic> cases[] = {
        {"return rawequal(a.take, b.take)", false},
        {"return a:add(1, 1) + b:add(2, 3)", 7},
        {"return rawequal(b.take, b.take) and rawequal(b:take(a), a)", true},
        {"local c = Probe.create(3) return c:add(c.count, 1) .. a.count .. b.count .. b.label", "412none"},
    };
    for (const auto& [chunk, expected] : cases)
        EXPECT_TRUE(rt::equals(t.run(chunk), expected)) << chunk << " gave " << rt::toString(t.run(chunk)).str();
    EXPECT_TRUE(t.errors.messages().empty());
}

// The debug library cannot put anything in a bound method's upvalues: each attempt is refused
// and the method keeps working.
TEST_F(LuaValueBridgeTest, ForeignValuesInPlaceOfBoxesRaiseErrors) {
    t.vm->setVars(rt::makeAnon({{"p", rt::make<Probe>(1)}}));
    const char* const replacements[] = {"nil", "1", "'text'", "{}", "p", "io.stdout", "newproxy()"};
    for (const char* value : replacements) {
        for (const char* upvalue : {"1", "2"}) {
            const std::string chunk = std::string("local f = p.add local set = pcall(debug.setupvalue, f, ") + upvalue +
                                      ", " + value +
                                      ") collectgarbage() local ok, e = pcall(f, 1, 2) return tostring(set) .. ' ' .. "
                                      "tostring(ok) .. ' ' .. tostring(e)";
            EXPECT_TRUE(rt::equals(t.run(chunk), "false true 3")) << value << " " << upvalue;
        }
    }
    EXPECT_TRUE(t.errors.messages().empty());
}

// Numbers reach typed members without Dynamic arguments when a call gives all of them; they
// must convert exactly as the general path does.
TEST_F(LuaValueBridgeTest, NumbersReachTypedMembersAsReflectionConvertsThem) {
    auto probe = rt::make<Probe>(1);
    t.vm->setVars(rt::makeAnon({{"p", probe}}));
    for (std::string v : {"7", "2.7", "-2.7", "2^31 - 1", "-2^31", "0/0", "-0.0"}) {
        const rt::Dynamic args[] = {t.run("return echo(" + v + ")"), 0};
        const rt::Dynamic viaHost = rt::callMethod(rt::Dynamic(probe), rt::String("add"), rt::Args(args, 2));
        EXPECT_TRUE(rt::equals(t.run("return p:add(" + v + ", 0)"), viaHost)) << v;
        rt::setField(rt::Dynamic(probe), rt::String("count"), args[0]);
        const int written = probe->count;
        t.run("p.count = " + v);
        EXPECT_EQ(probe->count, written) << v;
    }
    // Beyond the integers' range both ways refuse the number alike, and the field keeps its value.
    for (std::string v : {"2^32 + 5", "-2^31 - 1", "1e300", "1/0"}) {
        const rt::Dynamic args[] = {t.run("return echo(" + v + ")"), 0};
        std::string viaHost;
        try {
            rt::callMethod(rt::Dynamic(probe), rt::String("add"), rt::Args(args, 2));
        } catch (const rt::Thrown& e) {
            viaHost = e.what();
        }
        EXPECT_NE(viaHost.find("must be an integer from -2147483648 to 2147483647"), std::string::npos) << v;
        EXPECT_TRUE(rt::equals(t.run("return select(2, pcall(p.add, p, " + v + ", 0))"), viaHost.c_str())) << v;
        const int kept = probe->count;
        EXPECT_FALSE(rt::equals(t.run("return pcall(function() p.count = " + v + " end)"), true)) << v;
        EXPECT_EQ(probe->count, kept) << v;
    }
    // Other values and shorter calls go the general way: numeric text, defaults, TypeErrors.
    EXPECT_TRUE(rt::equals(t.run("return p:add('3', 4) + p:add(5)"), 12));
    EXPECT_TRUE(rt::equals(t.run("return select(2, pcall(p.add, p, {}, 1))"),
                           "TypeError: lua.test.Probe.add: argument 1 must be a number, got a table"));
    EXPECT_TRUE(t.errors.messages().empty());
}

// Text members reach Lua through their readers, lent by a field and copied by a getter; what
// arrives must be what the general read gives, null as nil.
TEST_F(LuaValueBridgeTest, TextMembersReadAsTheGeneralReadGivesThem) {
    auto probe = rt::make<Probe>(1);
    t.vm->setVars(rt::makeAnon({{"p", probe}}));
    const rt::String texts[] = {rt::String(), rt::String(""), rt::String("a\0b", 3), rt::String(std::string(5000, 'x')),
                                rt::String("\xc3\xa9t\xc3\xa9")};
    for (const rt::String& text : texts) {
        probe->tag = text;
        probe->set_label(text);
        for (const char* name : {"tag", "label"}) {
            const rt::Dynamic general = rt::getField(rt::Dynamic(probe), rt::String(name));
            EXPECT_TRUE(rt::equals(t.run(std::string("return p.") + name), general)) << name << " " << text.length();
            EXPECT_TRUE(
                rt::equals(t.run(std::string("return type(p.") + name + ")"), text.isNull() ? "nil" : "string"));
        }
    }
    EXPECT_TRUE(rt::equals(t.run("p.tag = 'set' return #p.tag"), 3));
    EXPECT_TRUE(t.errors.messages().empty());
}

// A read's push can run finalizers first; one that replaces the text being read must not leave
// the read with a freed string (under the address sanitizer this fails loudly).
TEST_F(LuaValueBridgeTest, ATextReplacedByAFinalizerDuringItsReadArrivesWhole) {
    auto probe = rt::make<Probe>(1);
    t.vm->setVars(rt::makeAnon({{"p", probe}}));
    for (int length : {100, 1000}) {
        const rt::Dynamic bad =
            t.run("local n = " + std::to_string(length) +
                  "\n"
                  "collectgarbage('setpause', 1) collectgarbage('setstepmul', 1000)\n"
                  "local function arm() getmetatable(newproxy(true)).__gc = function() p.tag = string.rep('z', n) "
                  "arm() end end\n"
                  "local bad = 0\n"
                  "for i = 1, 20000 do\n"
                  "  arm() p.tag = string.rep('x', n) local v = p.tag\n"
                  "  if #v ~= n or not (v:match('^x+$') or v:match('^z+$')) then bad = bad + 1 end\n"
                  "end\n"
                  "collectgarbage('setpause', 200) collectgarbage('setstepmul', 200)\n"
                  "return bad");
        EXPECT_TRUE(rt::equals(bad, 0)) << length;
    }
    EXPECT_TRUE(t.errors.messages().empty());
}

// A text read again pushes the string Lua made for it before; one written since, by the host
// or by the script, arrives as written, also when its buffer could take the place of one released,
// and objects never see each other's texts.
TEST_F(LuaValueBridgeTest, TextMembersReadAgainArriveAsLastWritten) {
    auto a = rt::make<Probe>(1), b = rt::make<Probe>(2);
    t.vm->setVars(rt::makeAnon({{"a", a}, {"b", b}}));
    for (int i = 0; i < 500; ++i) {
        a->tag = rt::String("a" + std::to_string(i));
        b->set_label(rt::String("b" + std::to_string(i % 7)));
        const std::string expected = "a" + std::to_string(i) + " b" + std::to_string(i % 7);
        ASSERT_TRUE(rt::equals(t.run("return a.tag .. ' ' .. b.label .. (a.tag == a.tag and '' or '!')"), expected))
            << i;
    }
    EXPECT_TRUE(rt::equals(t.run("a.tag = 'x' .. 1 local first = a.tag b.tag = first a.tag = 'y' .. 1 "
                                 "return first .. a.tag .. b.tag"),
                           "x1y1x1"));
    EXPECT_TRUE(t.errors.messages().empty());
}

// A lazy record reaches Lua as a table made field by field: its maker runs on the first read,
// namespaces inside it are lazy too, `__fill` makes the rest, and the host reads it whole.
TEST_F(LuaValueBridgeTest, LazyRecordsAreMadeFieldByFieldAndReadWhole) {
    int made = 0;
    auto lazy = rt::make<rt::LazyRecord>([&made] {
        ++made;
        auto inner = rt::makeAnon({{"deep", 2}});
        auto binding = rt::makeAnon({{"_", rt::Dynamic(Probe::staticClass())}});
        return rt::makeAnon({{"a", 1},
                             {"ns", rt::Dynamic(inner)},
                             {"Probe", rt::Dynamic(binding)},
                             {"other", rt::Dynamic(rt::makeAnon({{"x", 3}}))}});
    });
    t.vm->setVars(rt::makeAnon({{"lazy", rt::Dynamic(lazy)}}));
    EXPECT_TRUE(rt::equals(t.run("return type(lazy) .. tostring(rawget(lazy, 'a'))"), "tablenil"));
    EXPECT_EQ(made, 0);
    EXPECT_TRUE(rt::equals(t.run("return lazy.a + lazy.ns.deep + lazy.Probe.MAX"), 13));
    EXPECT_TRUE(
        rt::equals(t.run("return rawequal(lazy.ns, lazy.ns) and rawget(lazy, 'a') == 1 and lazy.none == nil"), true));
    EXPECT_EQ(made, 1);
    EXPECT_TRUE(rt::equals(
        t.run("lazy.mine = 5 getmetatable(lazy).__fill(lazy) local n = 0 for _ in next, lazy do n = n + 1 end "
              "return n .. ' ' .. tostring(getmetatable(lazy)) .. ' ' .. lazy.mine"),
        "5 nil 5"));
    const rt::Dynamic whole = t.run("return echo(lazy.other)");
    EXPECT_TRUE(rt::equals(rt::getField(whole, rt::String("x")), 3));
    EXPECT_TRUE(t.errors.messages().empty());
}

// A class binding inside a lazy record is made when read too, and then reads as one that crossed
// whole: its fields, its class's statics, its walk and the record the host gets back.
TEST_F(LuaValueBridgeTest, BindingsInLazyRecordsAreMadeWhenReadAndReadAsBindings) {
    auto construct = rt::makeFunction(0, [](rt::Args) { return rt::Dynamic(rt::make<Probe>(7)); });
    auto lazy = rt::make<rt::LazyRecord>([construct] {
        return rt::makeAnon({{"Probe", rt::Dynamic(rt::makeAnon({{"_", rt::Dynamic(Probe::staticClass())},
                                                                 {"new", rt::Dynamic(construct)}}))}});
    });
    t.vm->setVars(rt::makeAnon({{"lazy", rt::Dynamic(lazy)},
                                {"whole", rt::Dynamic(rt::makeAnon({{"_", rt::Dynamic(Probe::staticClass())}}))}}));
    EXPECT_TRUE(
        rt::equals(t.run("local P = lazy.Probe return tostring(rawget(P, '_')) .. ' ' .. P.new().id .. ' ' .. P.MAX"),
                   "nil 7 10"));
    // Filled (as pairs does), it holds its two fields and has the metatable of every binding.
    EXPECT_TRUE(
        rt::equals(t.run("local P = lazy.Probe getmetatable(P).__fill(P) local n = 0 for _ in next, P do n = n + 1 end "
                         "return n .. ' ' .. tostring(rawget(P, '_') == whole._) .. ' ' .. tostring(getmetatable(P) == "
                         "getmetatable(whole)) "
                         ".. ' ' .. tostring(rawequal(P, lazy.Probe)) .. ' ' .. P.MAX"),
                   "2 true true true 10"));
    const rt::Dynamic back = t.run("return echo(lazy.Probe)");
    EXPECT_EQ(rt::getField(back, rt::String("_")).as<rt::Class>(), Probe::staticClass());
    EXPECT_TRUE(t.errors.messages().empty());
}

// `__next` walks a lazy table in its record's order, making each field as it comes to it and
// keeping what the script set (over a field, or of its own, listed after the fields).
TEST_F(LuaValueBridgeTest, LazyTablesAreWalkedInTheirOrderFieldByField) {
    auto lazy = rt::make<rt::LazyRecord>([] {
        return rt::makeAnon({{"a", 1}, {"gap", rt::Dynamic()}, {"b", 2}, {"c", 3}});
    });
    t.vm->setVars(rt::makeAnon({{"lazy", rt::Dynamic(lazy)}}));
    EXPECT_TRUE(rt::equals(t.run("local walk = getmetatable(lazy).__next local k, v = walk(lazy) "
                                 "return k .. v .. tostring(rawget(lazy, 'b'))"),
                           "a1nil"));
    EXPECT_TRUE(
        rt::equals(t.run("lazy.b, lazy.mine = 20, 5 local walk, seen, k, v = getmetatable(lazy).__next, {} "
                         "repeat k, v = walk(lazy, k) if k then seen[#seen + 1] = k .. '=' .. v end until k == nil "
                         "return table.concat(seen, ' ')"),
                   "a=1 b=20 c=3 mine=5"));
    // A key the table never had fails as with Lua's own next.
    EXPECT_TRUE(rt::equals(
        t.run("local ok, e = pcall(getmetatable(lazy).__next, lazy, 'nothing') return tostring(ok) .. ' ' .. e"),
        "false invalid key to 'next'"));
    // A walk keeps only the tables it made: each walk gives the same namespace table and the
    // same class object, and the name read afterwards gives them again.
    auto kinds = rt::make<rt::LazyRecord>([] {
        return rt::makeAnon(
            {{"ns", rt::Dynamic(rt::makeAnon({{"x", 1}}))}, {"cls", rt::Dynamic(Probe::staticClass())}, {"n", 4}});
    });
    t.vm->setVars(rt::makeAnon({{"kinds", rt::Dynamic(kinds)}}));
    EXPECT_TRUE(rt::equals(
        t.run("local walk = getmetatable(kinds).__next "
              "local _, ns = walk(kinds) local _, cls = walk(kinds, 'ns') local _, n = walk(kinds, 'cls') "
              "local _, ns2 = walk(kinds) local _, cls2 = walk(kinds, 'ns') "
              "return tostring(rawequal(ns, ns2) and rawequal(ns, rawget(kinds, 'ns'))) .. ' ' .. "
              "tostring(rawequal(cls, cls2) and rawequal(cls, kinds.cls)) .. ' ' .. tostring(rawget(kinds, 'n')) .. n"),
        "true true nil4"));
    EXPECT_TRUE(t.errors.messages().empty());
}

// A source that knows its names makes its fields one at a time: a script's read makes only the
// field it reads, and the record the host gets later holds the very values the script got.
class FieldBySource final : public rt::LazyRecord::Source {
public:
    rt::Ref<rt::Anon> make(size_t) const override {
        ++wholeMade;
        return nullptr;
    }
    const rt::Ref<rt::AnonShape>* shapeOf(size_t) const override { return &shape_; }
    rt::Dynamic field(size_t, size_t index) const override {
        made.push_back(index);
        if (index == 1) return fn(0, [](rt::Args) { return rt::Dynamic(7); });
        if (index == 2) return rt::Dynamic(rt::makeAnon({{"x", 3}}));
        return rt::Dynamic(int(index));
    }
    mutable std::vector<size_t> made;
    mutable int wholeMade = 0;

private:
    rt::Ref<rt::AnonShape> shape_ =
        rt::make<rt::AnonShape>(std::vector<rt::String>{rt::String("a"), rt::String("f"), rt::String("ns")});
};

TEST_F(LuaValueBridgeTest, SourcesWithNamesMakeOneFieldPerRead) {
    auto source = rt::make<FieldBySource>();
    auto lazy = rt::make<rt::LazyRecord>(rt::Ref<const rt::LazyRecord::Source>(source), 0);
    t.vm->setVars(rt::makeAnon({{"lazy", rt::Dynamic(lazy)}}));
    EXPECT_TRUE(rt::equals(
        t.run("local k, v = getmetatable(lazy).__next(lazy) return k .. v .. lazy.f() .. tostring(lazy.nothing)"),
        "a07nil"));
    EXPECT_EQ(source->made, (std::vector<size_t>{0, 1}));
    // Read again, each field is the one made first; a walk goes in the record's order, and
    // filling makes the rest.
    EXPECT_TRUE(
        rt::equals(t.run("held = lazy.f local meta, names, k = getmetatable(lazy), {} "
                         "repeat k = meta.__next(lazy, k) names[#names + 1] = k until k == nil meta.__fill(lazy) "
                         "return table.concat(names, ' ') .. ' ' .. tostring(rawequal(held, lazy.f)) .. lazy.ns.x"),
                   "a f ns true3"));
    EXPECT_EQ(source->made, (std::vector<size_t>{0, 1, 2}));
    const rt::Ref<rt::Anon>& whole = lazy->record();
    EXPECT_EQ(source->wholeMade, 0);
    EXPECT_EQ(source->made.size(), 3u);
    EXPECT_TRUE(rt::equals(t.run("return rawequal(held, echo(held))"), true));
    EXPECT_EQ(whole->valueAt(1).asObject(), lazy->fieldAt(1).asObject());
    EXPECT_TRUE(rt::equals(whole->get("a"), 0));
    EXPECT_TRUE(t.errors.messages().empty());
}

// A misspelt member fails where it is used, naming the class and the name; a class object still
// answers nil for a static it lacks, so that a script can ask whether a binding constructs.
TEST_F(LuaValueBridgeTest, MisusedMembersAreNamedWithTheirClass) {
    auto construct =
        rt::makeFunction(1, [](rt::Args a) { return rt::Dynamic(rt::make<Probe>(rt::arg(a, 0).asInt())); });
    auto binding = rt::makeAnon({{"_", rt::Dynamic(Probe::staticClass())}, {"new", rt::Dynamic(construct)}});
    t.vm->setVars(rt::makeAnon({{"p", rt::make<Probe>(1)}, {"Probe", rt::Dynamic(binding)}}));
    const std::pair<const char*, const char*> cases[] = {
        {"return p.cuont", "test:1: lua.test.Probe has no member 'cuont'"},
        {"p:ad(1, 2)", "test:1: lua.test.Probe has no member 'ad'"},
        {"p.id = 1", "test:1: lua.test.Probe.id is read-only"},
        {"p.add = 1", "test:1: lua.test.Probe.add is a method"},
        {"p.nothing = 1", "test:1: lua.test.Probe has no field 'nothing'"},
    };
    for (const auto& [chunk, message] : cases)
        EXPECT_TRUE(
            rt::equals(t.run(std::string("local ok, e = pcall(function() ") + chunk + " end) return e"), message))
            << chunk;
    EXPECT_TRUE(rt::equals(t.run("return tostring(Probe._.NOTHING) .. ' ' .. tostring(p[1.5])"), "nil nil"));
    // `new` and statics called with a colon, as Lua's own classes often are, take the same
    // arguments; a dot call passing the binding keeps it.
    EXPECT_TRUE(
        rt::equals(t.run("local n = Probe:new(6).count + Probe.new(1).count + Probe:create(20).count return n"), 27));
    EXPECT_TRUE(rt::equals(t.run("local kept = type(p.take(Probe)) return kept"), "table"));
    EXPECT_TRUE(t.errors.messages().empty());
}

}  // namespace
