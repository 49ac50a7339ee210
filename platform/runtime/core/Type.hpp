#pragma once
// Class and enumeration queries by value and by name.
#include "runtime/core/Class.hpp"
#include "runtime/core/Containers.hpp"

namespace rt {

class Type : public Object {
    RT_CLASS(Type)
public:
    // The class of a host object or a string; null for records, functions, enumeration values,
    // class objects and plain numbers.
    static Class* classOf(const Dynamic& v);
    static String getClassName(Class* c);
    static Class* getSuperClass(Class* c);
    static Class* resolveClass(const String& name);
    static Class* resolveEnum(const String& name);
    static Class* getEnum(const Dynamic& v);
    static String getEnumName(Class* e);
    static Dynamic createInstance(Class* c, const Dynamic& args);
    static Dynamic createEnum(Class* e, const String& name, const Dynamic& args);
    static Dynamic createEnumIndex(Class* e, int index, const Dynamic& args);
    static String enumConstructor(const Dynamic& v);
    static int enumIndex(const Dynamic& v);
    static Ref<Array> enumParameters(const Dynamic& v);
    static bool enumEq(const Dynamic& a, const Dynamic& b);
    static Ref<Array> getEnumConstructs(Class* e);
    static Ref<Array> getInstanceFields(Class* c);
    static Ref<Array> getClassFields(Class* c);
    // A value of the enumeration "ValueType".
    static Dynamic typeOf(const Dynamic& v);
};

// Class objects that stand for the value kinds that are not objects.
Class* stringClass();
Class* intClass();
Class* floatClass();
Class* boolClass();
Class* valueTypeEnum();

}  // namespace rt
