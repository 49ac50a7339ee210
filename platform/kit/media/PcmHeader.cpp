#include "kit/media/PcmHeader.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace nme::audio {

namespace {

uint32_t le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint32_t be32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

// The lowest rate the file's data plays at (0 when its header says nothing the mixer would take),
// and how many times its data grows as it decodes to whole bytes.
struct Layout {
    double rate = 0;
    double widening = 1;
};

Layout wavLayout(const uint8_t* d, size_t n) {
    for (size_t at = 12; at + 8 <= n;) {
        const uint32_t size = le32(d + at + 4);
        if (std::memcmp(d + at, "fmt ", 4) == 0 && size >= 16 && at + 8 + 16 <= n) {
            const unsigned bits = unsigned(d[at + 22] | d[at + 23] << 8);
            return {double(le32(d + at + 12)), bits > 0 && bits < 8 ? 4.0 : 1.0};  // ADPCM decodes to 16 bits
        }
        at += 8 + size_t(size) + (size & 1);
    }
    return {};
}

// An 80-bit extended number, as AIFF writes its rate.
Layout aiffLayout(const uint8_t* d, size_t n) {
    for (size_t at = 12; at + 8 <= n;) {
        const uint32_t size = be32(d + at + 4);
        if (std::memcmp(d + at, "COMM", 4) == 0 && size >= 18 && at + 8 + 18 <= n) {
            const uint8_t* r = d + at + 8 + 8;
            const int exponent = ((r[0] & 0x7F) << 8 | r[1]) - 16383;
            const double mantissa = double(be32(r + 2)) * 4294967296.0 + be32(r + 6);
            return {(r[0] & 0x80) ? 0 : std::ldexp(mantissa, exponent - 63), 1};
        }
        at += 8 + size_t(size) + (size & 1);
    }
    return {};
}

// VOC blocks of the new kind carry any rate; the old kind's time constant gives 3906 Hz or more.
// Packed samples of two to four bits decode to bytes.
Layout vocLayout(const uint8_t* d, size_t n) {
    double lowest = 0;
    for (size_t at = 26; at + 4 <= n && d[at] != 0;) {
        const size_t size = size_t(d[at + 1]) | size_t(d[at + 2]) << 8 | size_t(d[at + 3]) << 16;
        double rate = 0;
        if (d[at] == 1 && at + 5 <= n) rate = 1e6 / (256 - d[at + 4]);
        else if (d[at] == 8 && at + 6 <= n) rate = 256e6 / (65536 - (d[at + 4] | d[at + 5] << 8));
        else if (d[at] == 9 && at + 8 <= n) rate = le32(d + at + 4);
        if (rate > 0 && (lowest == 0 || rate < lowest)) lowest = rate;
        at += 4 + size;
    }
    return {lowest, 4};
}

}  // namespace

bool conversionFits(const uint8_t* d, size_t n, int deviceRate) {
    Layout layout;
    if (n >= 12 && std::memcmp(d, "RIFF", 4) == 0 && std::memcmp(d + 8, "WAVE", 4) == 0) layout = wavLayout(d, n);
    else if (n >= 12 && std::memcmp(d, "FORM", 4) == 0) layout = aiffLayout(d, n);
    else if (n >= 26 && std::memcmp(d, "Creative Voice File\x1a", 20) == 0) layout = vocLayout(d, n);
    if (!(layout.rate > 0) || deviceRate <= 0) return true;  // the mixer refuses such a file itself
    // The buffer grows by the rate's ratio, rounded up, and by at most eight for channels and
    // samples widened. The file's length bounds its data.
    const double grown = double(n) * layout.widening * std::ceil(std::max(1.0, deviceRate / layout.rate)) * 8;
    return grown < 2147483648.0;
}

}  // namespace nme::audio
