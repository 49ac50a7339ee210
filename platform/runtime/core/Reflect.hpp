#pragma once
// Reflection by name over any value: records expose their own fields, class objects their
// statics, host objects their registered members.
#include "runtime/core/Class.hpp"
#include "runtime/core/Containers.hpp"

namespace rt {

class Reflect : public Object {
    RT_CLASS(Reflect)
public:
    static bool hasField(const Dynamic& o, const String& name);
    // Plain reads and writes; a host object may still route them through its accessors.
    static Dynamic field(const Dynamic& o, const String& name);
    static void setField(const Dynamic& o, const String& name, const Dynamic& value);
    // Reads and writes that go through getters and setters.
    static Dynamic getProperty(const Dynamic& o, const String& name);
    static void setProperty(const Dynamic& o, const String& name, const Dynamic& value);
    // Calls the function value `fn` (a member name is looked up on `o` first) with the items of
    // `args`; anything but an array passes no arguments.
    static Dynamic callMethod(const Dynamic& o, const Dynamic& fn, const Dynamic& args);
    static Ref<Array> fields(const Dynamic& o);
    static bool isFunction(const Dynamic& f);
    // Negative, 0 or positive: numbers by value, strings by bytes, anything else by text form.
    static int compare(const Dynamic& a, const Dynamic& b);
    static bool compareMethods(const Dynamic& f, const Dynamic& g);
    static bool isObject(const Dynamic& v);
    static bool isEnumValue(const Dynamic& v);
    static bool deleteField(const Dynamic& o, const String& name);
    // A shallow copy of a record or an array; other values cannot be copied.
    static Dynamic copy(const Dynamic& o);
    // A function of any arity that hands `fn` one array of all its arguments.
    static Ref<Function> makeVarArgs(const Dynamic& fn);
};

// The items of an argument array, copied so the callee may change the array freely.
std::vector<Dynamic> argumentList(const Dynamic& args);
// Fails with "Invalid call: <value> is not a function" unless fn is a function value.
void requireFunction(const Dynamic& fn);

}  // namespace rt
