#include <gtest/gtest.h>

#include "runtime/core/Class.hpp"
#include "runtime/text/List.hpp"

using namespace rt;

TEST(List, AddsAtBothEndsAndTakesOut) {
    List l;
    EXPECT_TRUE(l.isEmpty());
    EXPECT_TRUE(l.pop().isNull());
    EXPECT_TRUE(l.first().isNull());
    l.add(Dynamic(2));
    l.add(Dynamic(String("x")));
    l.push(Dynamic(1));
    l.add(Dynamic(2.0));
    EXPECT_EQ(l.toString(), String("{1, 2, x, 2}"));
    EXPECT_EQ(l.get_length(), 4);
    EXPECT_TRUE(l.remove(Dynamic(2)));  // the first equal item only
    EXPECT_FALSE(l.remove(Dynamic(String("2"))));
    EXPECT_EQ(l.join(String("|")), String("1|x|2"));
    EXPECT_EQ(l.pop().asInt(), 1);
    EXPECT_EQ(l.first().asString(), String("x"));
    EXPECT_EQ(l.last().asInt(), 2);
    l.clear();
    EXPECT_TRUE(l.isEmpty());
}

TEST(List, FiltersAndMapsIntoNewLists) {
    auto l = make<List>();
    for (int i = 1; i <= 5; ++i) l->add(Dynamic(i));
    auto odd = l->filter(Dynamic(makeFunction(1, [](Args a) { return Dynamic(a[0].asInt() % 2 == 1); })));
    auto squares = odd->map(Dynamic(makeFunction(1, [](Args a) { return Dynamic(a[0].asInt() * a[0].asInt()); })));
    EXPECT_EQ(squares->toString(), String("{1, 9, 25}"));
    EXPECT_EQ(l->get_length(), 5);
    // A callback that changes the list while it is walked does not upset the walk.
    auto grown = l->map(Dynamic(makeFunction(1, [&](Args a) {
        l->add(a[0]);
        return a[0];
    })));
    EXPECT_EQ(grown->get_length(), 5);
}

TEST(List, IsReachableByName) {
    Class* c = Class::resolve("List");
    ASSERT_NE(c, nullptr);
    Dynamic l = c->construct({});
    Dynamic v(String("a"));
    callMethod(l, String("add"), Args(&v, 1));
    EXPECT_EQ(getField(l, String("length")).asInt(), 1);
    Dynamic it = callMethod(l, String("iterator"), {});
    EXPECT_TRUE(callMethod(it, String("hasNext"), {}).asBool());
    EXPECT_EQ(callMethod(it, String("next"), {}).asString(), String("a"));
    EXPECT_FALSE(callMethod(it, String("hasNext"), {}).asBool());
    for (const char* name : {"push", "pop", "first", "last", "remove", "isEmpty", "clear", "join", "filter", "map"})
        EXPECT_TRUE(c->findMember(name)) << name;
}
