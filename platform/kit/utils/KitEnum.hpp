#pragma once
// The kit's enumerations (BlendMode, CapsStyle, ...): script-visible enumeration objects with
// a C++ enum beside each. Scripts may hand a member as the enumeration value itself, as its
// conventional text ("multiply", "linearRGB", "MULTIPLY" all match MULTIPLY) or as its index.
#include <initializer_list>

#include "runtime/core/Class.hpp"
#include "runtime/core/Convert.hpp"

namespace nme {

// Registers an enumeration of argument-less constructors, in this order.
rt::Class* registerKitEnum(const char* name, std::initializer_list<const char*> members);
// The value of member `index`.
rt::Dynamic kitEnumValue(rt::Class* e, int index);
// The member index that `v` names; `fallback` for null and for anything that names no member.
int kitEnumIndex(rt::Class* e, const rt::Dynamic& v, int fallback);
// The member's name in lower camel case, as the conventional texts read: FULL_SCREEN gives
// "fullScreen", MULTIPLY "multiply".
rt::String kitEnumText(rt::Class* e, int index);

}  // namespace nme

// Declares `rt::Class* Getter()` for the C++ enum `E` and converts it to and from the
// enumeration's values (unknown values read as `Fallback`), so reflection takes it directly.
#define NME_KIT_ENUM(E, Getter, Fallback)                                                    \
    namespace nme {                                                                          \
    rt::Class* Getter();                                                                     \
    }                                                                                        \
    template <>                                                                              \
    struct rt::Convert<nme::E> {                                                             \
        static nme::E from(const rt::Dynamic& v) {                                           \
            return nme::E(nme::kitEnumIndex(nme::Getter(), v, int(nme::E::Fallback)));       \
        }                                                                                    \
        static rt::Dynamic to(nme::E e) { return nme::kitEnumValue(nme::Getter(), int(e)); } \
    }

// In the enumeration's .cpp: defines the getter and registers the enumeration at load time.
#define NME_KIT_ENUM_REGISTER(Getter, name, ...)                  \
    namespace nme {                                               \
    rt::Class* Getter() {                                         \
        static rt::Class* c = registerKitEnum(name, __VA_ARGS__); \
        return c;                                                 \
    }                                                             \
    }                                                             \
    [[maybe_unused]] static const bool kitEnumRegistered_##Getter = (nme::Getter(), true)
