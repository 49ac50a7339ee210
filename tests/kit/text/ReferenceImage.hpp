#pragma once
// Compares a rendered Surface with a reference PNG under tests/kit/text/reference. With
// KESTRIN_WRITE_REFERENCES=1 in the environment the reference is written instead (then checked
// by eye before it is committed).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "kit/raster/ImageCodec.hpp"

namespace kittest {

inline int channelDiff(uint32_t a, uint32_t b) {
    int worst = 0;
    for (int shift = 0; shift < 32; shift += 8)
        worst = std::max(worst, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
    return worst;
}

// Fails unless every pixel is within `tolerance` per channel, allowing `outliers` pixels more.
inline void expectMatchesReference(const nme::Surface& image, const std::string& name, int tolerance = 40,
                                   int outliers = 4) {
    const std::string path = std::string(KESTRIN_TEST_DIR) + "/reference/" + name;
    if (const char* w = std::getenv("KESTRIN_WRITE_REFERENCES"); w && std::string(w) == "1") {
        auto png = nme::encodePng(image);
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
        return;
    }
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << "missing reference " << path;
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    nme::Surface ref;
    std::string error;
    ASSERT_TRUE(nme::decodePng(bytes.data(), bytes.size(), ref, error)) << error;
    ASSERT_EQ(ref.width, image.width);
    ASSERT_EQ(ref.height, image.height);
    int bad = 0;
    for (size_t i = 0; i < ref.pixels.size(); ++i)
        if (channelDiff(ref.pixels[i], image.pixels[i]) > tolerance) ++bad;
    EXPECT_LE(bad, outliers) << name << ": " << bad << " pixels differ by more than " << tolerance;
}

}  // namespace kittest
