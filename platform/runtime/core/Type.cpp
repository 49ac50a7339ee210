/*
 * Answers reflection queries for scripts: the class or enumeration of a value, lookups by name,
 * construction of instances and enumeration values, and the member names of a class. Strings and
 * plain numbers are not objects, so stringClass, intClass, floatClass and boolClass make class
 * objects for them that live for the process. valueTypeEnum builds the enumeration that typeOf
 * returns. The methods are registered on the script class "Type", and the value classes are
 * created when the library loads.
 */
#include "runtime/core/Type.hpp"

#include "runtime/core/ClassBuilder.hpp"
#include "runtime/core/Error.hpp"
#include "runtime/core/Reflect.hpp"

namespace rt {

namespace {

// Detached from its reference so the count never reaches zero; finish is called before the class
// is returned.
Class* registerValueClass(const char* name) {
    auto* c = make<Class>(String(name), ClassKind::Class).detach();  // class objects live as long as the process
    c->finish();
    return c;
}

// Throws for null or for a class that is not an enumeration, naming it (or "null") in the message;
// it returns its argument so calls can chain.
Class* requireEnum(Class* e) {
    if (!e || !e->isEnum()) throwError(String("Invalid enum: ") + (e ? e->name() : String("null")));
    return e;
}

const EnumValue& requireEnumValue(const Dynamic& v) {
    auto* e = v.as<EnumValue>();
    if (!e) throwError(String("Not an enum value: ") + toString(v));
    return *e;
}

Ref<Array> namesOf(const std::vector<const Member*>& members) {
    auto out = make<Array>();
    for (const Member* m : members) out->push(m->name);
    return out;
}

// Constructor indices of "ValueType", in the order registered below.
enum ValueTypeIndex { TNull, TInt, TFloat, TBool, TObject, TFunction, TClass, TEnum, TUnknown };

}  // namespace

Class* stringClass() {
    static Class* c = registerValueClass("String");
    return c;
}
Class* intClass() {
    static Class* c = registerValueClass("Int");
    return c;
}
Class* floatClass() {
    static Class* c = registerValueClass("Float");
    return c;
}
Class* boolClass() {
    static Class* c = registerValueClass("Bool");
    return c;
}

// Constructor order must match ValueTypeIndex, because typeOf creates values by index. TClass and
// TEnum, the two entries marked 1, are the ones typeOf creates with one class argument.
Class* valueTypeEnum() {
    static Class* c = registerEnum("ValueType", {{String("TNull"), 0},
                                                 {String("TInt"), 0},
                                                 {String("TFloat"), 0},
                                                 {String("TBool"), 0},
                                                 {String("TObject"), 0},
                                                 {String("TFunction"), 0},
                                                 {String("TClass"), 1},
                                                 {String("TEnum"), 1},
                                                 {String("TUnknown"), 0}});
    return c;
}

// Strings are checked first. A value that asObject does not map to an object gives null, and so do
// records, functions, enumeration values and class objects.
Class* Type::classOf(const Dynamic& v) {
    if (v.isString()) return stringClass();
    Object* o = v.asObject();
    if (!o || v.as<Anon>() || v.as<Function>() || v.as<EnumValue>() || v.as<Class>()) return nullptr;
    return o->getClass();
}

String Type::getClassName(Class* c) { return c ? c->name() : String(); }

Class* Type::getSuperClass(Class* c) { return c ? c->superClass() : nullptr; }

// Both lookups go through Class::resolve and split its result: resolveClass refuses enumerations
// and resolveEnum accepts only them, so one name answers at most one of the two.
Class* Type::resolveClass(const String& name) {
    Class* c = Class::resolve(name.view());
    return c && !c->isEnum() ? c : nullptr;
}

Class* Type::resolveEnum(const String& name) {
    Class* c = Class::resolve(name.view());
    return c && c->isEnum() ? c : nullptr;
}

Class* Type::getEnum(const Dynamic& v) {
    auto* e = v.as<EnumValue>();
    return e ? const_cast<Class*>(e->enumClass()) : nullptr;
}

String Type::getEnumName(Class* e) { return e && e->isEnum() ? e->name() : String(); }

Dynamic Type::createInstance(Class* c, const Dynamic& args) {
    if (!c) throwError(String("Invalid class: null"));
    std::vector<Dynamic> list = argumentList(args);
    return c->construct(Args(list));
}

// The name is looked up among the constructors, and a miss throws, printing "null" for a null
// name; createEnumIndex passes its index straight to Class::createEnum.
Dynamic Type::createEnum(Class* e, const String& name, const Dynamic& args) {
    requireEnum(e);
    int index = e->enumIndexOf(name.view());
    if (index < 0) throwError(String("No such constructor ") + (name.isNull() ? String("null") : name));
    std::vector<Dynamic> list = argumentList(args);
    return e->createEnum(index, Args(list));
}

Dynamic Type::createEnumIndex(Class* e, int index, const Dynamic& args) {
    requireEnum(e);
    std::vector<Dynamic> list = argumentList(args);
    return e->createEnum(index, Args(list));
}

String Type::enumConstructor(const Dynamic& v) { return requireEnumValue(v).name(); }

int Type::enumIndex(const Dynamic& v) { return requireEnumValue(v).index(); }

Ref<Array> Type::enumParameters(const Dynamic& v) { return make<Array>(requireEnumValue(v).args()); }

// Compares through the general equals, so any two values are accepted, enumeration or not.
bool Type::enumEq(const Dynamic& a, const Dynamic& b) { return equals(a, b); }

Ref<Array> Type::getEnumConstructs(Class* e) {
    auto out = make<Array>();
    for (const EnumConstructor& c : requireEnum(e)->enumConstructors()) out->push(c.name);
    return out;
}

// A null class throws; the names come in the order Class::members gives them, and getClassFields
// uses statics in the same way.
Ref<Array> Type::getInstanceFields(Class* c) {
    if (!c) throwError(String("Invalid class: null"));
    return namesOf(c->members());
}

Ref<Array> Type::getClassFields(Class* c) {
    if (!c) throwError(String("Invalid class: null"));
    return namesOf(c->statics());
}

// Int and Int64 both map to TInt. A string is TClass with stringClass, while numbers and booleans
// carry no class argument. Among objects, a function is TFunction, an enumeration value is TEnum
// with its enumeration, records and class objects are TObject, and any other object is TClass with
// its own class.
Dynamic Type::typeOf(const Dynamic& v) {
    Class* vt = valueTypeEnum();
    auto plain = [vt](int index) { return vt->createEnum(index, {}); };
    auto with = [vt](int index, Class* c) {
        const Dynamic a[] = {Dynamic(c)};
        return vt->createEnum(index, Args(a));
    };
    switch (v.type()) {
        case Dynamic::Type::Null:
            return plain(TNull);
        case Dynamic::Type::Bool:
            return plain(TBool);
        case Dynamic::Type::Int:
        case Dynamic::Type::Int64:
            return plain(TInt);
        case Dynamic::Type::Float:
            return plain(TFloat);
        case Dynamic::Type::String:
            return with(TClass, stringClass());
        case Dynamic::Type::Object:
            break;
    }
    if (v.as<Function>()) return plain(TFunction);
    if (Class* e = getEnum(v)) return with(TEnum, e);
    if (v.as<Anon>() || v.as<Class>()) return plain(TObject);
    return with(TClass, v.asObject()->getClass());
}

// Some script names differ from the C++ ones: classOf is exposed as getClass and typeOf as typeof.
RT_REGISTER(Type, "Type", [](ClassBuilder<Type>& b) {
    b.staticMethod<&Type::classOf>("getClass(v)")
        .staticMethod<&Type::getClassName>("getClassName(c)")
        .staticMethod<&Type::getSuperClass>("getSuperClass(c)")
        .staticMethod<&Type::resolveClass>("resolveClass(name)")
        .staticMethod<&Type::resolveEnum>("resolveEnum(name)")
        .staticMethod<&Type::getEnum>("getEnum(v)")
        .staticMethod<&Type::getEnumName>("getEnumName(e)")
        .staticMethod<&Type::createInstance>("createInstance(c, args)")
        .staticMethod<&Type::createEnum>("createEnum")
        .staticMethod<&Type::createEnumIndex>("createEnumIndex(e, index, args)")
        .staticMethod<&Type::enumConstructor>("enumConstructor(v)")
        .staticMethod<&Type::enumIndex>("enumIndex(v)")
        .staticMethod<&Type::enumParameters>("enumParameters(v)")
        .staticMethod<&Type::enumEq>("enumEq(a, b)")
        .staticMethod<&Type::getEnumConstructs>("getEnumConstructs(e)")
        .staticMethod<&Type::getInstanceFields>("getInstanceFields(c)")
        .staticMethod<&Type::getClassFields>("getClassFields(c)")
        .staticMethod<&Type::typeOf>("typeof(v)");
});

// Registered when the library loads, so they resolve by name from the start.
[[maybe_unused]] static const bool valueClassesRegistered =
    (stringClass(), intClass(), floatClass(), boolClass(), valueTypeEnum(), true);

}  // namespace rt
