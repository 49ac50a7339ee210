/*
 * Exercises the Reflect API over records, registered host objects, class objects, function values
 * and plain values. It covers field and property access, copying, deletion, calls, ordering, kind
 * tests and variadic wrapping. Host cases use the Gadget fixture, whose read-only, read-write,
 * getter-only and static members show which writes fail with "Invalid field". The last test
 * reaches Reflect as a registered class by name.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Gadget.hpp"
#include "runtime/core/Reflect.hpp"
#include "support/ThrownText.hpp"

using namespace rt;
using fixture::Gadget;

namespace {

// The initializer list is copied into a vector so that Args has storage for the call. The named
// static is then called on the class resolved as "Reflect".
Dynamic callStatic(const char* name, std::initializer_list<Dynamic> args) {
    std::vector<Dynamic> list(args);
    return rt::callMethod(Dynamic(Class::resolve("Reflect")), String(name), Args(list));
}

}  // namespace

TEST(Reflect, RecordsExposeTheirOwnFields) {
    auto r = makeAnon({{String("a"), 1}, {String("b"), "x"}});
    EXPECT_TRUE(Reflect::hasField(r, "a"));
    EXPECT_FALSE(Reflect::hasField(r, "c"));
    EXPECT_EQ(Reflect::field(r, "b"), Dynamic("x"));
    EXPECT_TRUE(Reflect::field(r, "c").isNull());
    Reflect::setField(r, "c", 3);
    // Names come back in the order they were added, so the newly set c comes last.
    EXPECT_EQ(toString(Reflect::fields(r)), "[a,b,c]");

    // Writing 99 into the copy leaves r's own a at 1.
    Dynamic copy = Reflect::copy(r);
    Reflect::setField(copy, "a", 99);
    EXPECT_EQ(Reflect::field(r, "a"), Dynamic(1)) << "a copy is a separate record";
    EXPECT_TRUE(Reflect::deleteField(r, "a"));
    EXPECT_FALSE(Reflect::deleteField(r, "a"));
    EXPECT_EQ(toString(Reflect::fields(r)), "[b,c]");
}

TEST(Reflect, HostObjectsExposeTheirRegisteredMembers) {
    auto g = make<Gadget>(String("box"), 3);
    const Dynamic obj(g);
    EXPECT_EQ(Reflect::getProperty(obj, "label"), Dynamic("box"));
    // Area is getter-only and computes width squared: 3 * 3 = 9.
    EXPECT_EQ(Reflect::getProperty(obj, "area"), Dynamic(9));
    EXPECT_EQ(Reflect::field(obj, "count"), Dynamic(0)) << "inherited field";
    EXPECT_TRUE(Reflect::hasField(obj, "scale"));
    EXPECT_FALSE(Reflect::hasField(obj, "nothing"));

    Reflect::setProperty(obj, "label", "lid");
    EXPECT_EQ(g->get_label(), "lid");
    Reflect::setField(obj, "count", 5);
    EXPECT_EQ(g->count, 5);

    // Id is read-only, area has no setter, nothing is unregistered, and 42 has no fields. Each
    // write fails with "Invalid field:" followed by the name.
    EXPECT_EQ(thrownText([&] { Reflect::setField(obj, "id", 7); }), "Invalid field:id");
    EXPECT_EQ(thrownText([&] { Reflect::setProperty(obj, "area", 7); }), "Invalid field:area");
    EXPECT_EQ(thrownText([&] { Reflect::setField(obj, "nothing", 7); }), "Invalid field:nothing");
    EXPECT_EQ(thrownText([&] { Reflect::setField(Dynamic(42), "x", 7); }), "Invalid field:x");
    // A host object cannot be copied. The field list after it puts the base class's count first,
    // then Gadget's own fields.
    EXPECT_EQ(thrownText([&] { Reflect::copy(obj); }), "Cannot copy a value of type test.Gadget");

    // Fields are listed, methods are not.
    EXPECT_EQ(toString(Reflect::fields(obj)), "[count,id,label,area]");
}

TEST(Reflect, ClassObjectsExposeTheirStatics) {
    const Dynamic cls(Gadget::staticClass());
    EXPECT_EQ(Reflect::field(cls, "MAX"), Dynamic(10));
    // MAX is a constant and rejects writes. Created is a static variable, and a write to it
    // reaches Gadget::created itself.
    EXPECT_EQ(thrownText([&] { Reflect::setField(cls, "MAX", 11); }), "Invalid field:MAX");
    int before = Gadget::created;
    Reflect::setField(cls, "created", before + 100);
    EXPECT_EQ(Gadget::created, before + 100);
    EXPECT_TRUE(Reflect::hasField(cls, "make"));
    EXPECT_FALSE(Reflect::hasField(cls, "scale")) << "an instance method is no static";
}

TEST(Reflect, CallMethodCallsFunctionValues) {
    auto g = make<Gadget>(String("box"), 2);
    const Dynamic obj(g);
    Dynamic scale = Reflect::field(obj, "scale");
    ASSERT_TRUE(Reflect::isFunction(scale));
    // Scale multiplies width in place: 2 * 3 = 6, then the call by name gives 6 * 2 = 12.
    EXPECT_EQ(Reflect::callMethod(obj, scale, makeArray({3})), Dynamic(6));
    EXPECT_EQ(Reflect::callMethod(obj, "scale", makeArray({2})), Dynamic(12)) << "a member name works too";

    Dynamic made = Reflect::callMethod(Dynamic(Gadget::staticClass()), "make", makeArray({"new"}));
    ASSERT_NE(made.as<Gadget>(), nullptr);
    EXPECT_EQ(made.as<Gadget>()->get_label(), "new");

    // Anything but an array passes no arguments.
    auto arity = makeFunction(Function::kVariadic, [](Args a) { return Dynamic(int(a.size())); });
    // A variadic function that counts its arguments shows exactly how many reached the callee.
    EXPECT_EQ(Reflect::callMethod(Dynamic(), arity, Dynamic()), Dynamic(0));
    EXPECT_EQ(Reflect::callMethod(Dynamic(), arity, "abc"), Dynamic(0));
    EXPECT_EQ(Reflect::callMethod(Dynamic(), arity, makeAnon({})), Dynamic(0));

    // The callee may change the argument array without disturbing the call.
    auto args = makeArray({1, 2});
    // The lambda clears the caller's array before reading its own arguments. Still getting 1 + 2 =
    // 3 shows the arguments do not follow later changes to the array.
    auto clearing = makeFunction(2, [args](Args a) {
        args->items().clear();
        return Dynamic(a[0].asInt() + a[1].asInt());
    });
    EXPECT_EQ(Reflect::callMethod(Dynamic(), clearing, args), Dynamic(3));

    EXPECT_EQ(thrownText([&] { Reflect::callMethod(obj, 5, Dynamic()); }), "Invalid call: 5 is not a function");
    // Only that something is thrown is checked here, not its text.
    EXPECT_NE(thrownText([&] { Reflect::callMethod(obj, "nothing", Dynamic()); }), "<nothing thrown>");
}

TEST(Reflect, ComparesValues) {
    struct Case {
        Dynamic a, b;
        int expected;
    };
    const double nan = std::nan("");
    // Null sorts below numbers and strings, and strings order by character, so "b" comes after
    // "abc". NaN counts as greater: NaN against 1 gives 1, and 1 against NaN gives -1.
    const Case cases[] = {
        {1, 2, -1},
        {2, 1, 1},
        {2, 2.0, 0},
        {true, 0, 1},
        {Dynamic((long long)1 << 40), 1, 1},
        {"abc", "abd", -1},
        {"b", "abc", 1},
        {"x", "x", 0},
        {Dynamic(), 1, -1},
        {"a", Dynamic(), 1},
        {Dynamic(), Dynamic(), 0},
        {nan, 1, 1},
        {1, nan, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Reflect::compare(c.a, c.b), c.expected) << toString(c.a).str() << " vs " << toString(c.b).str();
}

TEST(Reflect, TellsKindsOfValues) {
    auto g = make<Gadget>(String("box"), 1);
    auto fn = makeFunction(0, [](Args) { return Dynamic(); });
    Dynamic dot = fixture::shapeEnum()->createEnum(0, {});
    struct Case {
        const char* what;
        Dynamic v;
        bool object, function, enumValue;
    };
    // Strings and class objects count as objects but numbers do not. A bound method counts as a
    // function, and an enum value is neither an object nor a function.
    const Case cases[] = {
        {"record", Dynamic(makeAnon({})), true, false, false},
        {"host object", Dynamic(g), true, false, false},
        {"class object", Dynamic(Gadget::staticClass()), true, false, false},
        {"string", "s", true, false, false},
        {"number", 1, false, false, false},
        {"null", Dynamic(), false, false, false},
        {"function", Dynamic(fn), false, true, false},
        {"bound method", Reflect::field(g, "scale"), false, true, false},
        {"enum value", dot, false, false, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Reflect::isObject(c.v), c.object) << c.what;
        EXPECT_EQ(Reflect::isFunction(c.v), c.function) << c.what;
        EXPECT_EQ(Reflect::isEnumValue(c.v), c.enumValue) << c.what;
    }
    // Two separate lookups of scale on the same object compare equal as methods, while scale and
    // bump do not.
    EXPECT_TRUE(Reflect::compareMethods(Reflect::field(g, "scale"), Reflect::field(g, "scale")));
    EXPECT_FALSE(Reflect::compareMethods(Reflect::field(g, "scale"), Reflect::field(g, "bump")));
    EXPECT_FALSE(Reflect::compareMethods(1, 1)) << "numbers are no methods";
}

TEST(Reflect, MakeVarArgsPassesOneArray) {
    auto joined = makeFunction(1, [](Args a) { return Dynamic(a[0].as<Array>()->join(String("+"))); });
    // The wrapper gathers its call's arguments into one Array for joined's single parameter. With
    // no arguments the array is empty and join returns "".
    Ref<Function> f = Reflect::makeVarArgs(joined);
    EXPECT_EQ(f->arity(), Function::kVariadic);
    EXPECT_EQ((*f)(1, "b", 3), Dynamic("1+b+3"));
    EXPECT_EQ((*f)(), Dynamic(""));
    EXPECT_EQ(thrownText([] { Reflect::makeVarArgs(1); }), "Invalid call: 1 is not a function");
}

TEST(Reflect, IsReachableByNameWithItsStatics) {
    Class* reflect = Class::resolve("Reflect");
    ASSERT_NE(reflect, nullptr);
    EXPECT_EQ(reflect->statics().size(), 15u);
    auto r = makeAnon({{String("k"), 1}});
    EXPECT_EQ(callStatic("field", {Dynamic(r), "k"}), Dynamic(1));
    EXPECT_EQ(callStatic("hasField", {Dynamic(r), "z"}), Dynamic(false));
    // A call made through the class object fails with the same read-only error as a direct Reflect
    // call.
    EXPECT_EQ(thrownText([&] {
                  callStatic("setField", {Dynamic(make<Gadget>(String("g"), 1)), "id", 1});
              }),
              "Invalid field:id");
}
