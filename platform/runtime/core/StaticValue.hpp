#pragma once
// C++ reads and writes of a static variable that scripts may write (ClassBuilder::staticVar):
// under the lock the script's accesses take, so a copy never meets a write letting its value go.
#include "runtime/core/ClassBuilder.hpp"

namespace rt {

template <class V>
V staticValue(const V& place) {
    return detail::readStatic<V>(place);
}

template <class V>
void setStaticValue(V& place, V value) {
    detail::writeStatic<V>(place, std::move(value));
}

}  // namespace rt
