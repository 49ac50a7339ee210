/*
 * Picks a from/to pair for each C++ type by partial specialization, with the second template
 * parameter and enable_if separating integers, floats, enums and object pointers. fromDynamic and
 * toDynamic strip references and cv qualifiers before choosing. Vectors reuse the Ref<Array>
 * conversion for the container and convert each item with its own element type's Convert.
 */
#pragma once
// Conversions between dynamic values and C++ parameter and result types, as reflection and the
// script tables apply them: text keeps null, numbers truncate, a wrong object becomes null.
#include <type_traits>
#include <vector>

#include "runtime/core/Containers.hpp"

namespace rt {

// Declared only, so using a type with no matching specialization fails to compile.
template <class T, class = void>
struct Convert;

template <>
struct Convert<Dynamic> {
    static Dynamic from(const Dynamic& v) { return v; }
    static Dynamic to(const Dynamic& v) { return v; }
};

template <>
struct Convert<bool> {
    // Non-Bool values go through asInt64, not asBool, so Float 0.5 truncates to 0 and gives false,
    // and a String gives 0 and so false.
    static bool from(const Dynamic& v) { return v.isBool() ? v.asBool() : v.asInt64() != 0; }
    static Dynamic to(bool b) { return Dynamic(b); }
};

template <class T>
struct Convert<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static T from(const Dynamic& v) {
        // Types of four bytes or fewer use asInt, which wraps modulo 2^32; a short from Int 70000
        // then wraps again in the cast.
        if constexpr (sizeof(T) <= 4) return T(v.asInt());
        else return T(v.asInt64());
    }
    static Dynamic to(T i) { return Dynamic(i); }
};

template <class T>
struct Convert<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static T from(const Dynamic& v) { return T(v.asFloat()); }
    // A float is widened because a Dynamic holds only double.
    static Dynamic to(T f) { return Dynamic(double(f)); }
};

template <>
struct Convert<String> {
    // Any other non-null value takes its text form: Int 5 gives "5", Bool gives "true".
    static String from(const Dynamic& v) { return v.isNull() ? String() : v.isString() ? v.rawString() : toString(v); }
    static Dynamic to(const String& s) { return Dynamic(s); }
    static Dynamic to(String&& s) { return Dynamic(std::move(s)); }
};

template <class T>
struct Convert<T, std::enable_if_t<std::is_enum_v<T>>> {
    // An enum travels as its value cast to int in both directions.
    static T from(const Dynamic& v) { return T(v.asInt()); }
    static Dynamic to(T e) { return Dynamic(int(e)); }
};

template <>
struct Convert<Ref<Array>> {
    // An array as is; an empty record counts as an empty array (an empty Lua table is both).
    static Ref<Array> from(const Dynamic& v) {
        if (auto* a = v.as<Array>()) return Ref<Array>(a);
        if (auto* r = v.as<Anon>(); r && r->size() == 0) return make<Array>();
        return nullptr;
    }
    static Dynamic to(const Ref<Array>& a) { return Dynamic(a); }
    static Dynamic to(Ref<Array>&& a) { return Dynamic(std::move(a)); }
};

template <class T>
struct Convert<Ref<T>, std::enable_if_t<!std::is_same_v<T, Array>>> {
    // Gives a null Ref when the value is not an object of class T or a subclass of it.
    static Ref<T> from(const Dynamic& v) { return Ref<T>(v.as<T>()); }
    static Dynamic to(const Ref<T>& r) { return Dynamic(r); }
    static Dynamic to(Ref<T>&& r) { return Dynamic(std::move(r)); }
};

template <class T>
struct Convert<T*, std::enable_if_t<std::is_base_of_v<Object, T>>> {
    static T* from(const Dynamic& v) { return v.as<T>(); }
    // The upcast picks the Object* constructor, which takes a new reference.
    static Dynamic to(T* p) { return Dynamic(static_cast<Object*>(p)); }
};

template <class T>
struct Convert<std::vector<T>> {
    static std::vector<T> from(const Dynamic& v) {
        std::vector<T> out;
        // Anything that is not an array, or an empty record, yields an empty vector.
        if (auto a = Convert<Ref<Array>>::from(v))
            for (const auto& item : a->items()) out.push_back(Convert<T>::from(item));
        return out;
    }
    static Dynamic to(const std::vector<T>& items) {
        auto a = make<Array>();
        a->items().reserve(items.size());
        for (const auto& item : items) a->push(Convert<T>::to(item));
        return Dynamic(a);
    }
};

// Lets fromDynamic<const String&> pick Convert<String>.
template <class T>
using Plain = std::remove_cv_t<std::remove_reference_t<T>>;

template <class T>
Plain<T> fromDynamic(const Dynamic& v) {
    return Convert<Plain<T>>::from(v);
}
template <class T>
Dynamic toDynamic(T&& v) {
    return Convert<Plain<T>>::to(std::forward<T>(v));
}

}  // namespace rt
