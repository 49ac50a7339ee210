#pragma once
// Registration helpers shared by the element classes: a field with its get_ accessor, optional
// colours and fills as scripts see them. Include only in registration units.
#include <optional>
#include <string>

#include "runtime/core/ClassBuilder.hpp"
#include "svg/FillType.hpp"

namespace kestrin::svg::element {

// The field `name` (read and written by name) and the method "get_" + name that returns it.
template <auto F, class T>
void fieldWithGetter(rt::ClassBuilder<T>& b, const char* name) {
    static const std::string getter = std::string("get_") + name;  // one per field
    b.template field<F>(name).method(getter.c_str(), 0, [](T& self, rt::Args) { return rt::toDynamic(self.*F); });
}

inline rt::Dynamic colourValue(const std::optional<int>& c) { return c ? rt::Dynamic(*c) : rt::Dynamic(); }
inline std::optional<int> colourFrom(const rt::Dynamic& v) {
    return v.isNull() ? std::nullopt : std::optional<int>(v.asInt());
}

// A fill written by name: a value of format.svg.FillType, or a colour number as a solid fill.
FillType fillFrom(const rt::Dynamic& v);

}  // namespace kestrin::svg::element
