#pragma once
// Compares a rendered Surface with a small reference PNG under <test dir>/reference. With
// KESTRIN_WRITE_REFERENCES=1 in the environment a missing reference is written instead (look
// at it before committing it); the comparison then passes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "kit/raster/ImageCodec.hpp"

inline std::vector<uint8_t> readFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every channel of every pixel within `tolerance` (0..255) of the reference.
inline ::testing::AssertionResult matchesReference(const nme::Surface& actual, const std::string& name,
                                                   int tolerance = 8) {
    std::string path = std::string(KESTRIN_TEST_DIR) + "/reference/" + name + ".png";
    std::vector<uint8_t> bytes = readFileBytes(path);
    if (bytes.empty()) {
        const char* write = std::getenv("KESTRIN_WRITE_REFERENCES");
        if (write && std::string(write) == "1") {
            std::vector<uint8_t> png = nme::encodePng(actual);
            std::ofstream(path, std::ios::binary)
                .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
            return ::testing::AssertionSuccess() << "wrote " << path;
        }
        return ::testing::AssertionFailure() << "no reference image " << path;
    }
    nme::Surface expected;
    std::string error;
    if (!nme::decodeImage(bytes.data(), bytes.size(), expected, error))
        return ::testing::AssertionFailure() << path << ": " << error;
    if (expected.width != actual.width || expected.height != actual.height)
        return ::testing::AssertionFailure() << name << ": size " << actual.width << "x" << actual.height
                                             << ", reference " << expected.width << "x" << expected.height;
    int worst = 0, worstX = 0, worstY = 0;
    for (int y = 0; y < actual.height; ++y)
        for (int x = 0; x < actual.width; ++x) {
            // Premultiplied, so faint pixels count as little as they show.
            uint32_t a = actual.at(x, y), e = expected.at(x, y);
            for (int shift = 0; shift < 32; shift += 8) {
                int d = std::abs(int((a >> shift) & 0xFF) - int((e >> shift) & 0xFF));
                if (d > worst) worst = d, worstX = x, worstY = y;
            }
        }
    if (worst > tolerance)
        return ::testing::AssertionFailure()
               << name << ": pixel (" << worstX << ", " << worstY << ") is off by " << worst;
    return ::testing::AssertionSuccess();
}
