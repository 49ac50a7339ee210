/*
 * Checks that defaults registered through the class builder fill in trailing parameters that a
 * reflective call leaves out or passes as null. This covers a constructor, a method and a static
 * method. Swatch registers defaults for the last parameters of each. Instances come from
 * Type::createInstance. Members are reached through the local call helper, which looks a member up
 * with Reflect::field and invokes it with Reflect::callMethod.
 */
#include <gtest/gtest.h>

#include "runtime/core/ClassBuilder.hpp"
#include "runtime/core/Containers.hpp"
#include "runtime/core/Reflect.hpp"
#include "runtime/core/Type.hpp"

using namespace rt;

namespace {

// Constructor and methods with defaults on their last parameters, as the kit's classes have.
class Swatch : public Object {
    RT_CLASS(Swatch)
public:
    Swatch(int width, int height, bool transparent, unsigned colour)
        : width(width), height(height), transparent(transparent), colour(colour) {}
    int width, height;
    bool transparent;
    unsigned colour;

    String describe(String prefix, int times, String suffix) {
        std::string out(prefix.view());
        for (int i = 0; i < times; ++i) out += suffix.view();
        return String(out);
    }
    static int sum(int a, int b, int c) { return a + b + c; }
};

RT_REGISTER(Swatch, "test.Swatch", [](ClassBuilder<Swatch>& b) {
    // Each defaults(...) list lines up with the last parameters. Here transparent takes true and
    // colour takes 0xFFFFFFFFu, while width and height have none. Further down, describe's times
    // defaults to 2 and suffix to "!". Sum's b defaults to 10 and c to 100, so sum(1) is 1 + 10 +
    // 100 = 111.
    b.constructor<int, int, bool, unsigned>(defaults(true, 0xFFFFFFFFu))
        .readOnlyField<&Swatch::transparent>("transparent")
        .readOnlyField<&Swatch::colour>("colour")
        .method<&Swatch::describe>("describe", defaults(2, "!"))
        .staticMethod<&Swatch::sum>("sum", defaults(10, 100));
});

// The member is first fetched as a function value, then called on target with args packed into a
// single Array, the form callMethod takes for its argument list.
Dynamic call(const Dynamic& target, const char* name, std::vector<Dynamic> args) {
    return Reflect::callMethod(target, Reflect::field(target, name), Dynamic(make<Array>(std::move(args))));
}

}  // namespace

TEST(DefaultArguments, AbsentOrNullTrailingParametersTakeTheirDefaults) {
    Class* c = Swatch::staticClass();
    struct Case {
        std::vector<Dynamic> args;
        bool transparent;
        double colour;
    };
    // Colour is read back with asFloat, so 4294967295.0 stands for the default 0xFFFFFFFFu. The
    // third case passes null for transparent, which still takes its default even though colour is
    // given after it.
    const Case cases[] = {
        {{4, 4}, true, 4294967295.0},
        {{4, 4, false}, false, 4294967295.0},
        {{4, 4, Dynamic(), 0x112233}, true, double(0x112233)},
        {{4, 4, false, 0}, false, 0},
    };
    for (const Case& k : cases) {
        Dynamic s = Type::createInstance(c, Dynamic(make<Array>(k.args)));
        EXPECT_EQ(Reflect::field(s, "transparent"), Dynamic(k.transparent));
        EXPECT_EQ(Reflect::field(s, "colour").asFloat(), k.colour);
    }
}

TEST(DefaultArguments, MethodsAndStatics) {
    Dynamic s = Type::createInstance(Swatch::staticClass(), Dynamic(makeArray({1, 1})));
    EXPECT_EQ(call(s, "describe", {"a"}), Dynamic("a!!"));
    EXPECT_EQ(call(s, "describe", {"a", 3}), Dynamic("a!!!"));
    // A null times takes its default 2 even with a later argument present: "a" then "?" twice.
    EXPECT_EQ(call(s, "describe", {"a", Dynamic(), "?"}), Dynamic("a??"));
    EXPECT_EQ(call(s, "describe", {"a", 0, "?"}), Dynamic("a")) << "a given zero is not absent";
    EXPECT_EQ(call(s, "describe", {}), Dynamic("!!")) << "a parameter without default stays empty";
    Dynamic cls(Swatch::staticClass());
    EXPECT_EQ(call(cls, "sum", {1}), Dynamic(111));
    // Only c falls back to its default here: 1 + 2 + 100 = 103.
    EXPECT_EQ(call(cls, "sum", {1, 2}), Dynamic(103));
    EXPECT_EQ(call(cls, "sum", {1, 2, 3}), Dynamic(6));
}
