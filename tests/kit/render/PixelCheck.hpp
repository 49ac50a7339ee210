/*
 * Helpers for the renderer pixel tests. expectMatchesReference reads the PNG named after the test
 * from the reference directory and decodes it with decodeImage. It then counts the pixels whose
 * channelDistance from the frame exceeds the tolerance. Update mode is on whenever the variable is
 * set, whatever its value.
 */
#pragma once
// Compares rendered frames with the reference PNGs beside the tests, within a tolerance per
// channel. With KESTRIN_UPDATE_REFERENCES=1 a missing or differing reference is (re)written.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "kit/raster/ImageCodec.hpp"

namespace nme::test {

// Each of the four bytes, alpha included, is compared on its own and the largest gap wins; e.g.
// 0xff7f7fff against 0xff8080ff gives 1.
inline int channelDistance(uint32_t a, uint32_t b) {
    int worst = 0;
    for (int shift = 0; shift < 32; shift += 8)
        worst = std::max(worst, std::abs(int((a >> shift) & 255) - int((b >> shift) & 255)));
    return worst;
}

// The largest channel distance between two frames of one size (256 when the sizes differ).
inline int maxDistance(const Surface& a, const Surface& b) {
    if (a.width != b.width || a.height != b.height) return 256;
    int worst = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) worst = std::max(worst, channelDistance(a.at(x, y), b.at(x, y)));
    return worst;
}

inline void expectMatchesReference(const Surface& frame, const std::string& name, int tolerance = 3) {
    const std::string path = std::string(KESTRIN_TEST_DIR) + "/reference/" + name + ".png";
    const bool update = std::getenv("KESTRIN_UPDATE_REFERENCES") != nullptr;
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Surface ref;
    std::string error;
    if (bytes.empty() || !decodeImage(bytes.data(), bytes.size(), ref, error)) {
        if (update) {
            auto png = encodePng(frame);
            std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), long(png.size()));
            return;
        }
        FAIL() << "no reference image " << path << " " << error;
    }
    ASSERT_EQ(ref.width, frame.width) << name;
    ASSERT_EQ(ref.height, frame.height) << name;
    int bad = 0, worst = 0, firstX = -1, firstY = -1;
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x) {
            int d = channelDistance(frame.at(x, y), ref.at(x, y));
            worst = std::max(worst, d);
            // bad++ == 0 holds only for the first pixel over tolerance, so firstX and firstY
            // record the first in row order while bad keeps counting.
            if (d > tolerance && bad++ == 0) firstX = x, firstY = y;
        }
    // A size mismatch never reaches here, since the ASSERT_EQs above return first; only same-size
    // mismatches are rewritten in update mode.
    if (bad && update) {
        auto png = encodePng(frame);
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), long(png.size()));
        return;
    }
    EXPECT_EQ(bad, 0) << name << ": " << bad << " pixels differ, worst by " << worst << ", first at " << firstX << ","
                      << firstY;
}

}  // namespace nme::test
