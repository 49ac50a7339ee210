/*
 * Registers BitmapFilter for scripts, exposing only clone; apply and margins remain native-side.
 */
#include "kit/filters/BitmapFilter.hpp"

#include "runtime/core/ClassBuilder.hpp"

namespace nme {

RT_REGISTER(BitmapFilter, "nme.filters.BitmapFilter",
            [](rt::ClassBuilder<BitmapFilter>& b) { b.method<&BitmapFilter::clone>("clone"); });

}  // namespace nme
