/*
 * Implements the script-facing Reflect statics over Dynamic values and registers them under the
 * name "Reflect". Most calls reject or short-circuit a null field name, then hand the work to the
 * rt-level field, call and equality helpers. compare, copy and makeVarArgs hold their own logic.
 * Argument arrays become vectors through argumentList before each call.
 */
#include "runtime/core/Reflect.hpp"

#include <cmath>

#include "runtime/core/ClassBuilder.hpp"
#include "runtime/core/Error.hpp"

namespace rt {

// Anything that does not convert to an Array, null included, yields an empty list, so the call
// gets no arguments.
std::vector<Dynamic> argumentList(const Dynamic& args) {
    if (Ref<Array> a = fromDynamic<Ref<Array>>(args)) return a->items();
    return {};
}

bool Reflect::hasField(const Dynamic& o, const String& name) { return !name.isNull() && rt::hasField(o, name); }

Dynamic Reflect::field(const Dynamic& o, const String& name) {
    // A null name reads as null, whereas setField below throws instead.
    if (name.isNull()) return Dynamic();
    return rt::getField(o, name, false);
}

void Reflect::setField(const Dynamic& o, const String& name, const Dynamic& value) {
    if (name.isNull()) throwError(String("Invalid field:null"));
    rt::setField(o, name, value, false);
}

Dynamic Reflect::getProperty(const Dynamic& o, const String& name) {
    if (name.isNull()) return Dynamic();
    return rt::getField(o, name, true);
}

void Reflect::setProperty(const Dynamic& o, const String& name, const Dynamic& value) {
    if (name.isNull()) throwError(String("Invalid field:null"));
    rt::setField(o, name, value, true);
}

Dynamic Reflect::callMethod(const Dynamic& o, const Dynamic& fn, const Dynamic& args) {
    std::vector<Dynamic> list = argumentList(args);
    // A string fn is a member name looked up on o; any other value is called as a function, and o
    // is not used.
    if (fn.isString()) return rt::callMethod(o, fn.rawString(), Args(list));
    return callFunction(fn, Args(list));
}

Ref<Array> Reflect::fields(const Dynamic& o) {
    auto names = make<Array>();
    if (Object* obj = o.asObject())
        for (const String& n : obj->fieldNames()) names->push(n);
    return names;
}

bool Reflect::isFunction(const Dynamic& f) { return f.as<Function>() != nullptr; }

static int sign(double d) { return d < 0 ? -1 : d > 0 ? 1 : 0; }

// Numbers and bools compare by value. Two ints compare as int64 so large values keep their
// precision; otherwise they compare as doubles, e.g. 2 against 2.5 gives sign(-0.5) = -1.
int Reflect::compare(const Dynamic& a, const Dynamic& b) {
    if ((a.isNumber() || a.isBool()) && (b.isNumber() || b.isBool())) {
        if (a.isInt() && b.isInt()) {
            int64_t x = a.asInt64(), y = b.asInt64();
            return x < y ? -1 : x > y ? 1 : 0;
        }
        double x = a.asFloat(), y = b.asFloat();
        // NaN sorts after every number and equals only another NaN, so the order stays total.
        if (std::isnan(x) || std::isnan(y)) return std::isnan(x) && std::isnan(y) ? 0 : std::isnan(x) ? 1 : -1;
        return sign(x - y);
    }
    // Past numbers, equal values give 0 and null sorts first; everything else compares by its text
    // form.
    if (equals(a, b)) return 0;
    if (a.isNull()) return -1;
    if (b.isNull()) return 1;
    return sign(double(rt::toString(a).compare(rt::toString(b))));
}

bool Reflect::compareMethods(const Dynamic& f, const Dynamic& g) {
    return isFunction(f) && isFunction(g) && equals(f, g);
}

bool Reflect::isObject(const Dynamic& v) {
    // Strings count as objects; function and enum values do not, even when they are stored as
    // objects.
    if (v.isString()) return true;
    return v.isObject() && !v.as<Function>() && !v.as<EnumValue>();
}

bool Reflect::isEnumValue(const Dynamic& v) { return v.as<EnumValue>() != nullptr; }

bool Reflect::deleteField(const Dynamic& o, const String& name) {
    Object* obj = o.asObject();
    return obj && !name.isNull() && obj->deleteField(name);
}

Dynamic Reflect::copy(const Dynamic& o) {
    if (o.isNull()) return Dynamic();
    if (auto* record = o.as<Anon>()) {
        auto out = make<Anon>();
        // Only the field table is copied: the values are shared with the original record.
        for (const auto& [name, value] : record->fields()) out->set(name, value);
        return Dynamic(out);
    }
    if (auto* array = o.as<Array>()) return Dynamic(array->copy());
    // Reached by any value that is neither null, a record nor an array; the message names the
    // value's type.
    throwError(String("Cannot copy a value of type ") + typeName(o));
}

void requireFunction(const Dynamic& fn) {
    if (!fn.as<Function>()) throwError(String("Invalid call: ") + rt::toString(fn) + " is not a function");
}

Ref<Function> Reflect::makeVarArgs(const Dynamic& fn) {
    requireFunction(fn);
    return makeFunction(Function::kVariadic, [fn](Args args) {
        // Whatever the call passes is gathered into one array, which fn receives as its only
        // argument.
        const Dynamic all[] = {Dynamic(makeArray(std::vector<Dynamic>(args.begin(), args.end())))};
        return callFunction(fn, Args(all));
    });
}

RT_REGISTER(Reflect, "Reflect", [](ClassBuilder<Reflect>& b) {
    b.staticMethod<&Reflect::hasField>("hasField(o, field)")
        .staticMethod<&Reflect::field>("field(o, field)")
        .staticMethod<&Reflect::setField>("setField(o, field, value)")
        .staticMethod<&Reflect::getProperty>("getProperty(o, name)")
        .staticMethod<&Reflect::setProperty>("setProperty(o, name, value)")
        .staticMethod<&Reflect::callMethod>("callMethod(o, func, args)")
        .staticMethod<&Reflect::fields>("fields(o)")
        .staticMethod<&Reflect::isFunction>("isFunction(f)")
        .staticMethod<&Reflect::compare>("compare(a, b)")
        .staticMethod<&Reflect::compareMethods>("compareMethods(f, g)")
        .staticMethod<&Reflect::isObject>("isObject(v)")
        .staticMethod<&Reflect::isEnumValue>("isEnumValue(v)")
        .staticMethod<&Reflect::deleteField>("deleteField(o, field)")
        .staticMethod<&Reflect::copy>("copy(o)")
        .staticMethod<&Reflect::makeVarArgs>("makeVarArgs(fn)");
});

}  // namespace rt
