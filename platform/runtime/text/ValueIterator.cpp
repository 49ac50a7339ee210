#include "runtime/text/ValueIterator.hpp"

#include "runtime/core/ClassBuilder.hpp"

namespace rt {

RT_REGISTER(ValueIterator, "haxe.iterators.ArrayIterator", [](ClassBuilder<ValueIterator>& b) {
    b.method<&ValueIterator::hasNext>("hasNext").method<&ValueIterator::next>("next");
});

}  // namespace rt
