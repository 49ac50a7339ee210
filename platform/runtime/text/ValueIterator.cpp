/*
 * Registers ValueIterator for scripts as ArrayIterator, exposing only hasNext and next.
 */
#include "runtime/text/ValueIterator.hpp"

#include "runtime/core/ClassBuilder.hpp"

namespace rt {

RT_REGISTER(ValueIterator, "ArrayIterator", [](ClassBuilder<ValueIterator>& b) {
    b.method<&ValueIterator::hasNext>("hasNext").method<&ValueIterator::next>("next");
});

}  // namespace rt
