/*
 * Registers TextLineMetrics with the script runtime as "nme.text.TextLineMetrics": a six-argument
 * constructor taking its measures in declaration order, each also exposed as a field of the same
 * name.
 */
#include "kit/text/TextLineMetrics.hpp"

#include "runtime/core/ClassBuilder.hpp"

namespace nme {

RT_REGISTER(TextLineMetrics, "nme.text.TextLineMetrics", [](rt::ClassBuilder<TextLineMetrics>& b) {
    b.constructor<double, double, double, double, double, double>("x, width, height, ascent, descent, leading")
        .field<&TextLineMetrics::x>("x")
        .field<&TextLineMetrics::width>("width")
        .field<&TextLineMetrics::height>("height")
        .field<&TextLineMetrics::ascent>("ascent")
        .field<&TextLineMetrics::descent>("descent")
        .field<&TextLineMetrics::leading>("leading");
});

}  // namespace nme
