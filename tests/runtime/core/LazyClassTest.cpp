/*
 * Checks that RT_REGISTER only records a builder, and that the class is built exactly once, on
 * first use, however it is reached. The builder bumps a counter that is captured right after
 * registration. The test then resolves the class by name, by staticClass, constructs it and lists
 * all classes, and the counter must stay at 1 throughout.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "runtime/core/ClassBuilder.hpp"

namespace {

// A class whose builder counts its runs: registering it must not build it.
int builds = 0;

class Late : public rt::Object {
    RT_CLASS(Late)
public:
    int value = 7;
};

RT_REGISTER(Late, "test.Late", [](rt::ClassBuilder<Late>& b) {
    ++builds;
    b.constructor<>().field<&Late::value>("value");
});

const int buildsAtLoad = builds;  // initialised after the registration above

TEST(LazyClass, BuiltOnceOnFirstUseByNameOrStaticClass) {
    EXPECT_EQ(buildsAtLoad, 0) << "registration built the class";
    rt::Class* byName = rt::Class::resolve("test.Late");
    ASSERT_NE(byName, nullptr);
    EXPECT_EQ(builds, 1);
    EXPECT_EQ(byName, Late::staticClass());
    EXPECT_EQ(rt::Class::resolve("test.Late"), byName);
    EXPECT_EQ(builds, 1);
    rt::Dynamic made = byName->construct({});
    // The registered constructor takes no arguments, so value keeps its member initialiser, 7.
    EXPECT_EQ(rt::getField(made, rt::String("value")).asInt(), 7);
    // Listing every class must not run the builder a second time.
    std::vector<rt::Class*> every = rt::Class::all();
    EXPECT_NE(std::find(every.begin(), every.end(), byName), every.end());
    EXPECT_EQ(builds, 1);
}

}  // namespace
