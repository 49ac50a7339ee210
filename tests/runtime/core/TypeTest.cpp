/*
 * Exercises Type's reflection through the Gadget and Widget test classes and the Shape
 * enumeration. It looks up classes and enums by name and lists their fields. It finds the class of
 * a value, builds instances and enum values, compares enum values and names the kind of any value.
 * Error cases are checked by the exact text thrown. It also covers Std::isOfType over classes,
 * base classes, interfaces and the built-in value kinds.
 */
#include <gtest/gtest.h>

#include "Gadget.hpp"
#include "runtime/core/Std.hpp"
#include "runtime/core/Type.hpp"
#include "support/ThrownText.hpp"

using namespace rt;
using fixture::Gadget;

TEST(Type, FindsClassesByName) {
    Class* gadget = Type::resolveClass("test.Gadget");
    ASSERT_EQ(gadget, Gadget::staticClass());
    EXPECT_EQ(Type::getClassName(gadget), "test.Gadget");
    EXPECT_EQ(Type::getSuperClass(gadget), fixture::Widget::staticClass());
    EXPECT_EQ(Type::getSuperClass(fixture::Widget::staticClass()), nullptr);
    EXPECT_EQ(Type::resolveClass("no.Such"), nullptr);
    EXPECT_EQ(Type::resolveClass("test.Shape"), nullptr) << "an enumeration is no class";
    EXPECT_EQ(Type::resolveEnum("test.Shape"), fixture::shapeEnum());
    EXPECT_EQ(Type::resolveEnum("test.Gadget"), nullptr);
    // The lists are expected in exactly this order, so field order is part of the answer.
    EXPECT_EQ(toString(Type::getInstanceFields(gadget)), "[count,bump,id,label,area,scale]");
    EXPECT_EQ(toString(Type::getClassFields(gadget)), "[created,make,MAX]");
}

TEST(Type, ClassOfAValue) {
    auto g = make<Gadget>(String("a"), 1);
    EXPECT_EQ(Type::classOf(g), Gadget::staticClass());
    EXPECT_EQ(Type::classOf("text"), stringClass());
    EXPECT_EQ(Type::classOf(makeArray()), Class::resolve("Array"));
    // classOf answers only for values with a class. Anonymous objects, ints, null and a class
    // object itself all give nullptr, while strings and arrays have their own classes.
    EXPECT_EQ(Type::classOf(makeAnon({})), nullptr);
    EXPECT_EQ(Type::classOf(1), nullptr);
    EXPECT_EQ(Type::classOf(Dynamic()), nullptr);
    EXPECT_EQ(Type::classOf(Gadget::staticClass()), nullptr);
}

TEST(Type, CreatesInstances) {
    // The constructor arguments go in as one array. The results are read back through Gadget's
    // getters.
    Dynamic made = Type::createInstance(Gadget::staticClass(), makeArray({"made", 4}));
    ASSERT_NE(made.as<Gadget>(), nullptr);
    EXPECT_EQ(made.as<Gadget>()->get_label(), "made");
    EXPECT_EQ(made.as<Gadget>()->get_area(), 16);
    // A Widget cannot be built from its class, and a null class is reported as null.
    EXPECT_EQ(thrownText([] { Type::createInstance(fixture::Widget::staticClass(), Dynamic()); }),
              "Class test.Widget can not be constructed");
    EXPECT_EQ(thrownText([] { Type::createInstance(nullptr, Dynamic()); }), "Invalid class: null");
}

TEST(Type, EnumerationValues) {
    Class* shape = fixture::shapeEnum();
    // Rect is the third construct, index 2, of Dot, Circle and Rect. Its parameters are kept as
    // given and appear in its text form.
    Dynamic rect = Type::createEnum(shape, "Rect", makeArray({2, 3}));
    EXPECT_EQ(toString(rect), "Rect(2,3)");
    EXPECT_EQ(Type::enumConstructor(rect), "Rect");
    EXPECT_EQ(Type::enumIndex(rect), 2);
    EXPECT_EQ(toString(Type::enumParameters(rect)), "[2,3]");
    EXPECT_EQ(Type::getEnum(rect), shape);
    EXPECT_EQ(Type::getEnumName(shape), "test.Shape");
    // enumEq compares construct and parameters, so the same index with [2,4] differs. A Dot built
    // by index equals the Dot value read as a field of the enum class.
    EXPECT_TRUE(Type::enumEq(rect, Type::createEnumIndex(shape, 2, makeArray({2, 3}))));
    EXPECT_FALSE(Type::enumEq(rect, Type::createEnumIndex(shape, 2, makeArray({2, 4}))));
    EXPECT_TRUE(Type::enumEq(Type::createEnumIndex(shape, 0, Dynamic()), shape->getField(String("Dot"), false)));
    EXPECT_EQ(toString(Type::getEnumConstructs(shape)), "[Dot,Circle,Rect]");

    // Valid indexes here run from 0 to 2, so both 3 and -1 throw. By name, createEnum checks the
    // construct exists, the parameter count, and that the class is an enumeration.
    EXPECT_EQ(thrownText([&] { Type::createEnumIndex(shape, 3, Dynamic()); }),
              "3 is not a valid enum constructor index");
    EXPECT_EQ(thrownText([&] { Type::createEnumIndex(shape, -1, Dynamic()); }),
              "-1 is not a valid enum constructor index");
    EXPECT_EQ(thrownText([&] { Type::createEnum(shape, "Oval", Dynamic()); }), "No such constructor Oval");
    EXPECT_EQ(thrownText([&] { Type::createEnum(shape, "Circle", Dynamic()); }),
              "Constructor Circle expects 1 parameters");
    EXPECT_EQ(thrownText([&] { Type::createEnum(Gadget::staticClass(), "Dot", Dynamic()); }),
              "Invalid enum: test.Gadget");
    EXPECT_EQ(thrownText([] { Type::enumIndex(5); }), "Not an enum value: 5");
}

TEST(Type, TypeOfNamesTheValueKind) {
    auto g = make<Gadget>(String("a"), 1);
    Dynamic circle = Type::createEnum(fixture::shapeEnum(), "Circle", makeArray({1}));
    struct Case {
        Dynamic v;
        const char* expected;
    };
    // 2^40 does not fit 32 bits yet is still expected as TInt. A class object counts as TObject, a
    // string or instance names its class, and an enum value names its enumeration.
    const Case cases[] = {
        {Dynamic(), "TNull"},
        {1, "TInt"},
        {Dynamic((long long)1 << 40), "TInt"},
        {1.5, "TFloat"},
        {true, "TBool"},
        {Dynamic(makeAnon({})), "TObject"},
        {Dynamic(Gadget::staticClass()), "TObject"},
        {Dynamic(makeFunction(0, [](Args) { return Dynamic(); })), "TFunction"},
        {"s", "TClass(String)"},
        {Dynamic(g), "TClass(test.Gadget)"},
        {circle, "TEnum(test.Shape)"},
    };
    for (const Case& c : cases) {
        Dynamic t = Type::typeOf(c.v);
        // Every answer from typeOf is itself a value of the valueTypeEnum enumeration.
        EXPECT_EQ(Type::getEnum(t), valueTypeEnum());
        EXPECT_EQ(toString(t), c.expected) << toString(c.v).str();
    }
}

TEST(Std, IsTestsClassesInterfacesAndValueKinds) {
    auto g = make<Gadget>(String("a"), 1);
    Dynamic dot = fixture::shapeEnum()->createEnum(0, {});
    struct Case {
        const char* what;
        Dynamic v;
        Class* c;
        bool expected;
    };
    const Case cases[] = {
        {"own class", Dynamic(g), Gadget::staticClass(), true},
        {"base class", Dynamic(g), fixture::Widget::staticClass(), true},
        {"interface", Dynamic(g), fixture::namedInterface(), true},
        {"base is not the derived class", Dynamic(make<fixture::Widget>()), Gadget::staticClass(), false},
        {"enum value", dot, fixture::shapeEnum(), true},
        {"string", "s", stringClass(), true},
        {"int", 3, intClass(), true},
        {"float is not int", 3.5, intClass(), false},
        {"int is a float", 3, floatClass(), true},
        {"bool", false, boolClass(), true},
        {"number is not bool", 0, boolClass(), false},
        {"anything is Dynamic", 3, Class::resolve("Dynamic"), true},
        {"null is nothing", Dynamic(), Class::resolve("Dynamic"), false},
        {"no class", Dynamic(g), nullptr, false},
    };
    // An int passes the float class but a float fails the int class, and 0 is not a bool. Null
    // fails even the Dynamic class that every other value passes, and a null class always gives
    // false.
    for (const Case& c : cases) EXPECT_EQ(Std::isOfType(c.v, Dynamic(c.c)), c.expected) << c.what;
}
