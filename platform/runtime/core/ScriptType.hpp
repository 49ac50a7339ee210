#pragma once
// The script-facing names of C++ parameter and result types, for signatures in reflection:
// numbers read "Int" or "Float", host objects their registered class name.
#include <tuple>
#include <type_traits>
#include <vector>

#include "runtime/core/Class.hpp"
#include "runtime/core/Containers.hpp"
#include "runtime/core/ScriptConversion.hpp"

namespace rt::detail {

template <class T>
struct IsVector : std::false_type {};
template <class U, class A>
struct IsVector<std::vector<U, A>> : std::true_type {};

template <class T>
String scriptType() {
    using V = std::remove_cvref_t<T>;
    if constexpr (std::is_void_v<V>) return String("Void");
    else if constexpr (std::is_same_v<V, bool>) return String("Bool");
    else if constexpr (std::is_integral_v<V> || std::is_enum_v<V>) return String("Int");
    else if constexpr (std::is_floating_point_v<V>) return String("Float");
    else if constexpr (std::is_same_v<V, String>) return String("String");
    else if constexpr (std::is_same_v<V, Dynamic>) return String("Dynamic");
    else {
        using U = typename HostPointee<V>::type;
        if constexpr (std::is_same_v<U, Array>) return String("Array");
        else if constexpr (std::is_same_v<U, Anon>) return String("Object");
        else if constexpr (std::is_same_v<U, Function>) return String("Function");
        else if constexpr (IsVector<V>::value) return String("Array");
        else if constexpr (std::is_base_of_v<Object, U>) return U::staticClass()->name();
        else return String("Dynamic");
    }
}

// Built once per signature, when reflection first asks for it.
template <class R, class... A>
const MemberTypes* memberTypes() {
    static const MemberTypes types{{scriptType<A>()...}, scriptType<R>()};
    return &types;
}

template <class R, class Params>
struct TypesFor;
template <class R, class... A>
struct TypesFor<R, std::tuple<A...>> {
    static constexpr MemberTypesFn fn = &memberTypes<R, A...>;
};

}  // namespace rt::detail
