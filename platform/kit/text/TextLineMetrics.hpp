#pragma once
// "nme.text.TextLineMetrics": the measures of one line of a text field.
#include "runtime/core/Class.hpp"

namespace nme {

class TextLineMetrics : public rt::Object {
    RT_CLASS(TextLineMetrics)
public:
    TextLineMetrics(double x_, double width_, double height_, double ascent_, double descent_, double leading_)
        : x(x_), width(width_), height(height_), ascent(ascent_), descent(descent_), leading(leading_) {}
    double x, width, height, ascent, descent, leading;
};

}  // namespace nme
