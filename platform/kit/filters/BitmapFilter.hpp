#pragma once
// Base of the bitmap filters. A filter turns a premultiplied Surface into a new one that may
// reach beyond the source (blur, shadow, glow); the offset places it relative to the source.
#include "kit/filters/FilterKernels.hpp"
#include "runtime/core/Object.hpp"

namespace nme {

struct FilterOutput {
    Surface surface;
    int offsetX = 0, offsetY = 0;  // where the output's (0, 0) lies in source pixels
};

class BitmapFilter : public rt::Object {
    RT_CLASS(BitmapFilter)
public:
    virtual FilterOutput apply(const Surface& source) const = 0;
    // How far the output reaches beyond the source on each side.
    virtual Margins margins() const { return {}; }
    virtual rt::Ref<BitmapFilter> clone() const = 0;
};

}  // namespace nme
