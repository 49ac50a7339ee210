/*
 * Tests the runtime's equals and toString on Dynamic values, plus the error for a bad enum
 * constructor index. The values cover numbers, strings, null, NaN, containers, functions, host
 * objects and enum values. Every equality case runs in both argument orders, so each rule must be
 * symmetric. Named and Boxed are host objects whose overrides (toString, or toNumber with
 * isNumeric) show how objects take part in comparison. colour() registers an enum once, and rgb
 * builds values of its three-argument constructor.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "runtime/core/Class.hpp"
#include "runtime/core/ClassBuilder.hpp"
#include "runtime/core/Containers.hpp"
#include "runtime/core/Error.hpp"

using namespace rt;

namespace {

// An object whose text form is fixed, to compare against strings.
class Named : public Object {
public:
    // As the cases below show, equals matches this object against a string by its toString text.
    explicit Named(String text) : text_(std::move(text)) {}
    String toString() const override { return text_; }

private:
    String text_;
};

// An object that stands for a number.
class Boxed : public Object {
public:
    // With isNumeric true, equals compares it with numbers by toNumber, yet a string with the same
    // text stays unequal to it.
    explicit Boxed(double v) : v_(v) {}
    double toNumber() const override { return v_; }
    bool isNumeric() const override { return true; }
    String toString() const override { return numberToString(v_); }

private:
    double v_;
};

// The function-local static registers test.Colour on the first call only, and later calls return
// the same Class. Red takes no arguments and Rgb takes three.
Class* colour() {
    static Class* c = registerEnum("test.Colour", {{String("Red"), 0}, {String("Rgb"), 3}});
    return c;
}

// Builds constructor index 1 (Rgb), passing a local three-element array as Args for the call.
Dynamic rgb(int r, int g, int b) {
    Dynamic a[] = {r, g, b};
    return colour()->createEnum(1, Args(a, 3));
}

struct Case {
    const char* what;
    Dynamic a, b;
    bool equal;
};

}  // namespace

TEST(DynamicEquality, FollowsTheValueModel) {
    auto arr = makeArray({1, 2});
    auto obj = make<Named>(String("hello"));
    auto fn = makeFunction(0, [](Args) { return Dynamic(); });
    const double nan = std::nan("");
    // 2^53 + 1 has no exact double, so it stays unequal to 2^53 instead of matching after
    // rounding, and INT64_MAX differs from 2^63 as a float. A number 0 equals an ordinary object
    // while 1 does not. Arrays and functions compare by identity.
    const Case cases[] = {
        {"int and float of one value", 1, 1.0, true},
        {"int64 and int", Dynamic((long long)1 << 40), Dynamic(double((long long)1 << 40)), true},
        {"int64 against float is exact", Dynamic((1LL << 53) + 1), Dynamic(double(1LL << 53)), false},
        {"float against int64 is exact", Dynamic(double(1LL << 53)), Dynamic((1LL << 53) + 1), false},
        {"int64 and float past 2^63", Dynamic((long long)INT64_MAX), Dynamic(9223372036854775808.0), false},
        {"int64 and its float", Dynamic(-(1LL << 60)), Dynamic(-double(1LL << 60)), true},
        {"bool counts as 0 or 1", true, 1, true},
        {"false and 0", false, 0, true},
        {"different numbers", 1, 2, false},
        {"string never equals a number", "1", 1, false},
        {"equal strings", "abc", String("abc"), true},
        {"strings differ", "abc", "abd", false},
        {"null equals null", Dynamic(), Dynamic(), true},
        {"null is not zero", Dynamic(), 0, false},
        {"null is not the empty string", Dynamic(), "", false},
        {"NaN is not NaN", nan, nan, false},
        {"NaN is not a number", nan, 1, false},
        {"the same array", Dynamic(arr), Dynamic(arr), true},
        {"arrays with equal items are different", Dynamic(arr), Dynamic(makeArray({1, 2})), false},
        {"a string and an object whose text equals it", "hello", Dynamic(obj), true},
        {"a string and an object with another text", "bye", Dynamic(obj), false},
        {"a string and a numeric object", "2", Dynamic(make<Boxed>(2)), false},
        {"a number and a numeric object", 2, Dynamic(make<Boxed>(2)), true},
        {"a number and an ordinary object", 0, Dynamic(obj), true},
        {"a non-zero number and an ordinary object", 1, Dynamic(obj), false},
        {"the same function", Dynamic(fn), Dynamic(fn), true},
        {"two functions", Dynamic(fn), Dynamic(makeFunction(0, [](Args) { return Dynamic(); })), false},
        {"enum constants", colour()->createEnum(0, {}), colour()->getField(String("Red"), false), true},
        {"enum values with equal arguments", rgb(1, 2, 3), rgb(1, 2, 3), true},
        {"enum values with other arguments", rgb(1, 2, 3), rgb(1, 2, 4), false},
        {"an enum constant and another constructor", colour()->createEnum(0, {}), rgb(1, 2, 3), false},
    };
    // Swapping the operands checks that the answer does not depend on which side holds which kind
    // of value.
    for (const Case& c : cases) {
        EXPECT_EQ(equals(c.a, c.b), c.equal) << c.what;
        EXPECT_EQ(equals(c.b, c.a), c.equal) << c.what << " (swapped)";
    }
}

TEST(DynamicText, OneTextForm) {
    EXPECT_EQ(toString(Dynamic()), "null");
    EXPECT_EQ(toString(true), "true");
    // Whole-valued floats print without a decimal point, so 3.0 gives "3", and large ones switch
    // to exponent form, so 1e20 gives "1e+20".
    EXPECT_EQ(toString(3.0), "3");
    EXPECT_EQ(toString(-0.5), "-0.5");
    EXPECT_EQ(toString(0.1), "0.1");
    EXPECT_EQ(toString(1e20), "1e+20");
    EXPECT_EQ(toString(Dynamic((long long)1 << 40)), "1099511627776");
    EXPECT_EQ(toString(makeArray({1, "a", Dynamic()})), "[1,a,null]");
    EXPECT_EQ(toString(rgb(1, 2, 3)), "Rgb(1,2,3)");
    // The string holds an embedded zero byte, and a length of 3 shows the text form keeps the byte
    // after it.
    EXPECT_EQ(toString(Dynamic(String("a\0b", 3))).length(), 3u);
}

// Index 7 lies past the enum's two constructors, and the thrown value's text names the bad index.
TEST(EnumValues, BadIndexIsAnError) {
    try {
        colour()->createEnum(7, {});
        FAIL();
    } catch (const Thrown& t) {
        EXPECT_EQ(toString(t.value()), "7 is not a valid enum constructor index");
    }
}
