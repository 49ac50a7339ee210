#pragma once
// How far a render stands from its reference. A pixel differs when some channel lies more than
// `channelTolerance` outside the range that channel spans over the other image's 3x3
// neighbourhood of the same place, checked both ways. Antialiased edges and half-pixel shifts
// stay inside that range; a missing, extra or wrongly painted area does not.
#include <cstdint>
#include <string>

#include "kit/raster/Surface.hpp"

namespace kestrin::svg::corpus {

struct Tolerance {
    int channelTolerance = 40;  // 0..255
    double differingFraction = 0.002;  // of all pixels
    int differingFloor = 4;  // pixels that may always differ
};

struct Difference {
    bool sameSize = true;
    long differing = 0;
    long pixels = 0;
    int worstX = 0, worstY = 0, worst = 0;
    bool within(const Tolerance& t) const;
    std::string describe() const;
};

Difference compareImages(const nme::Surface& actual, const nme::Surface& reference, const Tolerance& t = {});

}  // namespace kestrin::svg::corpus
