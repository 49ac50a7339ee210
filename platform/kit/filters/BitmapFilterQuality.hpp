#pragma once
// Blur passes by name: LOW 1, MEDIUM 2, HIGH 3.
#include "runtime/core/Object.hpp"

namespace nme {

class BitmapFilterQuality : public rt::Object {
    RT_CLASS(BitmapFilterQuality)
public:
    static constexpr int LOW = 1, MEDIUM = 2, HIGH = 3;
};

}  // namespace nme
