#pragma once
// Reads a snapshot PNG written by a headless run.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "kit/raster/ImageCodec.hpp"

namespace nme::test {

inline Surface readSnapshot(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Surface image;
    std::string error;
    EXPECT_TRUE(decodeImage(png.data(), png.size(), image, error)) << path << ": " << error;
    return image;
}

}  // namespace nme::test
