// Text forms and comparisons of values that hold themselves or nest deeper than a stack can
// recurse: each fails with an error that names the walk, and the values stay usable.
#include <gtest/gtest.h>

#include <functional>

#include "Gadget.hpp"
#include "runtime/core/Containers.hpp"
#include "support/ThrownText.hpp"

using namespace rt;

namespace {

struct Case {
    const char* name;
    std::function<Dynamic()> make;  // the value
};

// A container of each kind that holds `inner`.
Dynamic arrayOf(const Dynamic& inner) { return Dynamic(makeArray({inner})); }
Dynamic recordOf(const Dynamic& inner) { return Dynamic(makeAnon({{String("next"), inner}})); }
Dynamic mapOf(const Dynamic& inner) {
    auto map = make<StringMap>();
    map->set(String("next"), inner);
    return Dynamic(map);
}
Dynamic intMapOf(const Dynamic& inner) {
    auto map = make<IntMap>();
    map->set(1, inner);
    return Dynamic(map);
}

Dynamic shapeEnumValue(const Ref<Array>& held) {
    Dynamic v(held);
    return fixture::shapeEnum()->createEnum(1, Args(&v, 1));
}

Dynamic deep(Dynamic (*wrap)(const Dynamic&)) {
    Dynamic v(1);
    for (int i = 0; i < 100000; ++i) v = wrap(v);
    return v;
}

}  // namespace

TEST(NestedValues, ATextFormOfAValueInsideItselfFails) {
    const std::vector<Case> cases = {
        {"array",
         [] {
             auto a = makeArray();
             a->push(Dynamic(a));
             return Dynamic(a);
         }},
        {"record",
         [] {
             auto r = makeAnon({});
             r->set(String("self"), Dynamic(r));
             return Dynamic(r);
         }},
        {"string map",
         [] {
             auto m = make<StringMap>();
             m->set(String("self"), Dynamic(m));
             return Dynamic(m);
         }},
        {"int map",
         [] {
             auto m = make<IntMap>();
             m->set(0, Dynamic(m));
             return Dynamic(m);
         }},
        {"through another kind",
         [] {
             auto a = makeArray();
             a->push(recordOf(Dynamic(a)));
             return Dynamic(a);
         }},
        {"enum value holding its holder",
         [] {
             auto a = makeArray();
             a->push(shapeEnumValue(a));
             return Dynamic(a);
         }},
    };
    for (const Case& c : cases) {
        Dynamic v = c.make();
        EXPECT_EQ(thrownText([&] { toString(v); }), "toString: the value contains itself") << c.name;
        // Broken by hand, as a script would: the cycle keeps it otherwise.
        if (auto* a = v.as<Array>()) a->items().clear();
        else if (auto* r = v.as<Anon>()) r->remove("self");
        else if (auto* m = v.as<StringMap>()) m->clear();
        else if (auto* m = v.as<IntMap>()) m->clear();
    }
}

TEST(NestedValues, ATextFormDeeperThanTheLimitFails) {
    for (auto wrap : {arrayOf, recordOf, mapOf, intMapOf}) {
        Dynamic v = deep(wrap);
        EXPECT_EQ(thrownText([&] { toString(v); }), "toString: nesting deeper than 512");
    }
    // Within the limit the text is whole.
    Dynamic shallow(1);
    for (int i = 0; i < 500; ++i) shallow = arrayOf(shallow);
    EXPECT_EQ(toString(shallow).str(), std::string(500, '[') + "1" + std::string(500, ']'));
}

// Enumeration values compare their arguments, which may be enumeration values in turn.
TEST(NestedValues, ComparingDeeplyNestedEnumValuesFails) {
    const auto chain = [] {
        Dynamic v(1);
        for (int i = 0; i < 300000; ++i) v = fixture::shapeEnum()->createEnum(1, Args(&v, 1));
        return v;
    };
    Dynamic a = chain(), b = chain();
    EXPECT_EQ(thrownText([&] { equals(a, b); }), "equals: nesting deeper than 512");
    Dynamic one(1);
    EXPECT_TRUE(
        equals(fixture::shapeEnum()->createEnum(1, Args(&one, 1)), fixture::shapeEnum()->createEnum(1, Args(&one, 1))));
}
