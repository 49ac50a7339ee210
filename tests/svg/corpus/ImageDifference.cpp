/*
 * Compares two surfaces of the same size pixel by pixel. A pixel differs when, checked in either
 * direction, one of its four byte channels lies more than the tolerance outside the range that
 * channel takes over the other image's 3x3 neighbourhood. compareImages fills a Difference with
 * the count and the worst pixel; within then judges it against a Tolerance, and describe puts it
 * into words.
 */
#include "ImageDifference.hpp"

#include <algorithm>
#include <sstream>

namespace kestrin::svg::corpus {

namespace {

// A shift of 0, 8, 16 or 24 picks one byte of the packed 32-bit pixel.
int channel(uint32_t argb, int shift) { return int((argb >> shift) & 0xFF); }

// How far channel `shift` of `value` lies outside what `other` spans around (x, y).
int outsideNeighbourhood(uint32_t value, const nme::Surface& other, int x, int y, int shift) {
    int lo = 255, hi = 0;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            // Neighbours past the border are skipped; the centre is always inside because both
            // images are the same size.
            if (!other.contains(x + dx, y + dy)) continue;
            int c = channel(other.at(x + dx, y + dy), shift);
            lo = std::min(lo, c);
            hi = std::max(hi, c);
        }
    int c = channel(value, shift);
    // With neighbours spanning 100..180, a value of 220 gives 40, 90 gives 10, and anything from
    // 100 to 180 gives 0.
    return std::max({0, lo - c, c - hi});
}

int pixelDistance(const nme::Surface& a, const nme::Surface& b, int x, int y) {
    int worst = 0;
    for (int shift = 0; shift < 32; shift += 8)
        worst = std::max({worst, outsideNeighbourhood(a.at(x, y), b, x, y, shift),
                          outsideNeighbourhood(b.at(x, y), a, x, y, shift)});
    return worst;
}

}  // namespace

bool Difference::within(const Tolerance& t) const {
    // The allowance is the larger of the floor and the fraction: with the defaults, 100x100 pixels
    // allow 20 and 10x10 allow 4. A size mismatch never passes.
    return sameSize && double(differing) <= std::max(double(t.differingFloor), t.differingFraction * double(pixels));
}

std::string Difference::describe() const {
    std::ostringstream s;
    if (!sameSize) return "size differs from the reference";
    s << differing << " of " << pixels << " pixels differ";
    if (differing) s << ", the worst by " << worst << " at (" << worstX << ", " << worstY << ")";
    return s.str();
}

Difference compareImages(const nme::Surface& actual, const nme::Surface& reference, const Tolerance& t) {
    Difference d;
    if (actual.width != reference.width || actual.height != reference.height) {
        d.sameSize = false;
        return d;
    }
    d.pixels = long(actual.width) * actual.height;
    for (int y = 0; y < actual.height; ++y)
        for (int x = 0; x < actual.width; ++x) {
            int distance = pixelDistance(actual, reference, x, y);
            if (distance <= t.channelTolerance) continue;
            ++d.differing;
            // Strict > keeps the first pixel, in row order, among equally worst ones.
            if (distance > d.worst) d.worst = distance, d.worstX = x, d.worstY = y;
        }
    return d;
}

}  // namespace kestrin::svg::corpus
