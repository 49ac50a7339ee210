#pragma once
// nme.geom.ColorTransform: per-channel multipliers and offsets.
#include "kit/geom/GeomMath.hpp"
#include "runtime/core/Object.hpp"

namespace nme {

class ColorTransform : public rt::Object, public geom::ColorXform {
    RT_CLASS(ColorTransform)
public:
    ColorTransform() = default;
    explicit ColorTransform(const geom::ColorXform& x) : geom::ColorXform(x) {}

    const geom::ColorXform& xform() const { return *this; }
    void setXform(const geom::ColorXform& x) { static_cast<geom::ColorXform&>(*this) = x; }

    // The offsets as an RGB colour; setting it clears the colour multipliers.
    int get_color() const;
    void set_color(int rgb);
    // `second` applied first, then this transform.
    void concat(const ColorTransform* second);
    rt::String toString() const override;
};

}  // namespace nme
