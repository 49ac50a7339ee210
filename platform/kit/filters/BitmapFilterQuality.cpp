/*
 * Publishes the three blur pass counts to scripts as the constants LOW, MEDIUM and HIGH.
 */
#include "kit/filters/BitmapFilterQuality.hpp"

#include "runtime/core/ClassBuilder.hpp"

namespace nme {

RT_REGISTER(BitmapFilterQuality, "nme.filters.BitmapFilterQuality", [](rt::ClassBuilder<BitmapFilterQuality>& b) {
    b.constant("LOW", LOW).constant("MEDIUM", MEDIUM).constant("HIGH", HIGH);
});

}  // namespace nme
