// Image decoding and encoding against files written by another program, and bad data.
#include <gtest/gtest.h>

#include "kit/raster/ImageCodec.hpp"
#include "support/ReferenceImage.hpp"

using namespace nme;

namespace {

Surface decodeFixture(const std::string& name) {
    std::vector<uint8_t> bytes = readFileBytes(std::string(KESTRIN_TEST_DIR) + "/fixtures/" + name);
    Surface s;
    std::string error;
    EXPECT_TRUE(decodeImage(bytes.data(), bytes.size(), s, error)) << name << ": " << error;
    return s;
}

// A small image with every kind of pixel: opaque, half transparent, clear.
Surface sample() {
    Surface s(7, 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            s.at(x, y) =
                premultiply(uint32_t(0xFF - x * 30) << 24 | uint32_t(x * 40) << 16 | uint32_t(y * 60) << 8 | 0x80);
    s.at(0, 0) = 0;
    return s;
}

}  // namespace

TEST(ImageCodec, DecodesGifAndBmpVariants) {
    // Red, blue at (1, 1), lime at (4, 2); 5x3, but the interlaced one is 5x9 with lime at (2, 7)
    // too, so that its rows come in all four passes.
    for (const char* name : {"tiny.gif", "tiny_interlaced.gif", "tiny24.bmp", "tiny8.bmp", "tiny16.bmp"}) {
        Surface s = decodeFixture(name);
        bool interlaced = std::string(name) == "tiny_interlaced.gif";
        ASSERT_EQ(s.width, 5) << name;
        ASSERT_EQ(s.height, interlaced ? 9 : 3) << name;
        if (interlaced) {
            EXPECT_EQ(s.at(2, 7), 0xFF00FF00u);
        }
        EXPECT_EQ(s.at(0, 0), 0xFFFF0000u) << name;
        EXPECT_EQ(s.at(1, 1), 0xFF0000FFu) << name;
        EXPECT_EQ(s.at(4, 2), 0xFF00FF00u) << name;
        EXPECT_EQ(s.at(3, 2), 0xFFFF0000u) << name;
    }
}

namespace {

// A bottom-up run-length encoded BMP (compression 1: 8 bits, 2: 4 bits) with a palette of red,
// blue and lime, around the given run data.
std::vector<uint8_t> rleBmp(int compression, int width, int height, std::vector<uint8_t> runs) {
    const int bpp = compression == 1 ? 8 : 4;
    const uint32_t palette[] = {0xFF0000, 0x0000FF, 0x00FF00};
    std::vector<uint8_t> b(14 + 40 + 12);
    auto le = [&](size_t at, uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
    };
    b[0] = 'B', b[1] = 'M';
    le(2, uint32_t(b.size() + runs.size()), 4);
    le(10, uint32_t(b.size()), 4);
    le(14, 40, 4), le(18, uint32_t(width), 4), le(22, uint32_t(height), 4), le(26, 1, 2), le(28, uint32_t(bpp), 2);
    le(30, uint32_t(compression), 4), le(34, uint32_t(runs.size()), 4), le(46, 3, 4);
    for (int i = 0; i < 3; ++i) le(54 + size_t(i) * 4, palette[i], 4);
    b.insert(b.end(), runs.begin(), runs.end());
    return b;
}

}  // namespace

TEST(ImageCodec, DecodesRunLengthEncodedBmp) {
    constexpr uint32_t R = 0xFFFF0000u, B = 0xFF0000FFu, G = 0xFF00FF00u, _ = 0;
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        std::vector<uint32_t> rows;  // top row first, 4 pixels a row
    };
    const Case cases[] = {
        // Bottom row: 3 red, 1 blue; then end of line; top row: absolute 3 (lime, blue, red, padded)
        // and one more lime; end of image.
        {"8 bits: runs and absolute",
         rleBmp(1, 4, 2, {3, 0, 1, 1, 0, 0, 0, 3, 2, 1, 0, 0, 1, 2, 0, 1}),
         {G, B, R, G, R, R, R, B}},
        // One blue, then a delta of (1, 1) to the top row and two lime; skipped pixels stay clear.
        {"8 bits: delta", rleBmp(1, 4, 2, {1, 1, 0, 2, 1, 1, 2, 2, 0, 1}), {_, _, G, G, B, _, _, _}},
        // Runs alternate the two nibbles: red-blue, red-blue; absolute 3 in nibbles (lime, red, blue).
        {"4 bits", rleBmp(2, 4, 2, {4, 0x01, 0, 0, 0, 3, 0x20, 0x10, 0, 1}), {G, R, B, _, R, B, R, B}},
        // A run longer than the row and data that stops early: cut, never beyond the image.
        {"overlong and truncated", rleBmp(1, 4, 2, {200, 1, 0, 0, 2}), {_, _, _, _, B, B, B, B}},
    };
    for (const auto& c : cases) {
        Surface s;
        std::string error;
        ASSERT_TRUE(decodeImage(c.bytes.data(), c.bytes.size(), s, error)) << c.what << ": " << error;
        ASSERT_EQ(s.width, 4) << c.what;
        ASSERT_EQ(s.height, 2) << c.what;
        for (size_t i = 0; i < c.rows.size(); ++i) EXPECT_EQ(s.pixels[i], c.rows[i]) << c.what << ", pixel " << i;
    }
    Surface s;
    std::string error;
    auto mismatched = rleBmp(1, 4, 2, {0, 1});
    mismatched[28] = 4;  // 8-bit encoding on a 4-bit image
    EXPECT_FALSE(decodeImage(mismatched.data(), mismatched.size(), s, error));
    EXPECT_NE(error.find("bad BMP data"), std::string::npos) << error;
}

TEST(ImageCodec, CmykJpegBecomesRgb) {
    Surface s = decodeFixture("cmyk.jpg");  // #3366CC written as CMYK
    ASSERT_EQ(s.width, 8);
    uint32_t p = s.at(4, 4);
    EXPECT_EQ(p >> 24, 0xFFu);
    EXPECT_NEAR(int((p >> 16) & 0xFF), 0x33, 6);
    EXPECT_NEAR(int((p >> 8) & 0xFF), 0x66, 6);
    EXPECT_NEAR(int(p & 0xFF), 0xCC, 6);
}

// 16-bit samples without a gAMA chunk are sRGB, as 8-bit ones are; a gAMA of 1 still marks
// linear light. Both files hold (0x8080 grey) and (0x4040, 0x2020, 0xFFFF).
TEST(ImageCodec, SixteenBitPngIsSrgbUnlessItsGammaSaysOtherwise) {
    Surface plain = decodeFixture("rgb16.png");
    ASSERT_EQ(plain.width, 2);
    EXPECT_EQ(plain.at(0, 0), 0xFF808080u);
    EXPECT_EQ(plain.at(1, 0), 0xFF4020FFu);
    Surface linear = decodeFixture("rgb16_linear.png");
    EXPECT_EQ(linear.at(0, 0) & 0xFF, 186u);  // half the light, at the gamma of 2.2 the library takes
}

TEST(ImageCodec, KeepsAlphaOfBmpAndGif) {
    Surface bmp = decodeFixture("tiny32a.bmp");
    ASSERT_EQ(bmp.width, 5);
    EXPECT_EQ(bmp.at(0, 0) >> 24, 0u);
    EXPECT_NEAR(int(bmp.at(1, 1) >> 24), 128, 1);
    EXPECT_EQ(unpremultiply(bmp.at(4, 2)), 0xFF0000FFu);
    Surface gif = decodeFixture("tiny_transparent.gif");
    EXPECT_EQ(gif.at(0, 0), 0u);
}

TEST(ImageCodec, PngRoundTripIsExactAndJpegClose) {
    Surface s = sample();
    std::vector<uint8_t> png = encodePng(s);
    ASSERT_EQ(sniffImageFormat(png.data(), png.size()), ImageFormat::Png);
    Surface back;
    std::string error;
    ASSERT_TRUE(decodeImage(png.data(), png.size(), back, error)) << error;
    ASSERT_EQ(back.width, 7);
    for (size_t i = 0; i < s.pixels.size(); ++i)
        EXPECT_EQ(unpremultiply(back.pixels[i]), unpremultiply(s.pixels[i])) << i;
    // Opaque: written without alpha, read back with every pixel's colour and full alpha.
    png = encodePng(s, false);
    ASSERT_TRUE(decodeImage(png.data(), png.size(), back, error)) << error;
    for (size_t i = 0; i < s.pixels.size(); ++i)
        EXPECT_EQ(back.pixels[i], unpremultiply(s.pixels[i]) | 0xFF000000u) << i;

    Surface flat(16, 16, 0xFF3366CCu);
    std::vector<uint8_t> jpg = encodeJpeg(flat, 95);
    ASSERT_EQ(sniffImageFormat(jpg.data(), jpg.size()), ImageFormat::Jpeg);
    ASSERT_TRUE(decodeImage(jpg.data(), jpg.size(), back, error)) << error;
    for (uint32_t p : back.pixels) {
        EXPECT_EQ(p >> 24, 0xFFu);
        EXPECT_NEAR(int((p >> 16) & 0xFF), 0x33, 4);
        EXPECT_NEAR(int(p & 0xFF), 0xCC, 4);
    }
}

TEST(ImageCodec, BadDataGivesAnErrorAndKeepsTheTarget) {
    std::vector<uint8_t> png = encodePng(sample());
    std::vector<uint8_t> jpg = encodeJpeg(sample(), 80);
    std::vector<uint8_t> gif = readFileBytes(std::string(KESTRIN_TEST_DIR) + "/fixtures/tiny.gif");
    std::vector<uint8_t> bmp = readFileBytes(std::string(KESTRIN_TEST_DIR) + "/fixtures/tiny24.bmp");
    auto cut = [](std::vector<uint8_t> v, size_t n) {
        v.resize(std::min(n, v.size()));
        return v;
    };
    auto hugeBmp = bmp;
    hugeBmp[18] = 0xFF, hugeBmp[19] = 0xFF, hugeBmp[20] = 0xFF, hugeBmp[21] = 0x7F;  // width 2^31-1
    auto hugeFrame = gif;
    // The frame descriptor: tag 0x2C, left, top, width, height (16 bits each).
    size_t frame = 13 + 12;  // past the header and the four-colour table
    while (frame < gif.size() && gif[frame] != 0x2C) ++frame;
    ASSERT_LT(frame + 9, gif.size());
    hugeFrame[frame + 5] = 0xFF, hugeFrame[frame + 6] = 0xFF, hugeFrame[frame + 7] = 0xFF, hugeFrame[frame + 8] = 0xFF;
    auto badLzw = gif;
    badLzw[gif.size() - 5] = 0xFF, badLzw[gif.size() - 6] = 0xFF;
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* error;
    };
    const Case cases[] = {
        {"empty", {}, "no image data"},
        {"garbage", {'h', 'e', 'l', 'l', 'o'}, "unknown image format"},
        {"truncated png", cut(png, 40), "bad PNG data"},
        {"truncated jpeg", cut(jpg, 30), "bad JPEG data"},
        {"truncated gif", cut(gif, 20), "bad GIF data"},
        {"truncated bmp", cut(bmp, 40), "bad BMP data"},
        {"huge bmp", hugeBmp, "bad BMP data: bad size"},
        {"huge gif frame", hugeFrame, "bad GIF data: bad frame size"},
    };
    for (const auto& c : cases) {
        Surface target(2, 2, 0xFF00FF00u);
        std::string error;
        EXPECT_FALSE(decodeImage(c.bytes.data(), c.bytes.size(), target, error)) << c.what;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
        EXPECT_EQ(target.width, 2) << c.what;
        EXPECT_EQ(target.at(0, 0), 0xFF00FF00u) << c.what;
    }
    // Corrupt compressed data either decodes to something or fails cleanly; it never crashes.
    Surface s;
    std::string error;
    decodeImage(badLzw.data(), badLzw.size(), s, error);
}

// Each scan of a progressive file is a pass over the whole image: a file of thousands of tiny
// scans decodes for hours. The last scan of a real progressive file, repeated, is such a file.
TEST(ImageCodec, ProgressiveJpegOfTooManyScansIsRefused) {
    const std::vector<uint8_t> file = readFileBytes(std::string(KESTRIN_TEST_DIR) + "/fixtures/progressive.jpg");
    ASSERT_GT(file.size(), 4u);
    size_t lastScan = file.size() - 2;  // before the end-of-image marker
    while (lastScan > 0 && !(file[lastScan] == 0xFF && file[lastScan + 1] == 0xDA)) --lastScan;
    ASSERT_GT(lastScan, 0u);
    auto repeated = [&](int times) {
        std::vector<uint8_t> bytes(file.begin(), file.end() - 2);
        for (int i = 0; i < times; ++i) bytes.insert(bytes.end(), file.begin() + ptrdiff_t(lastScan), file.end() - 2);
        bytes.insert(bytes.end(), file.end() - 2, file.end());
        return bytes;
    };
    struct Case {
        int repeats;
        bool decodes;
    };
    for (const Case c : {Case{0, true}, Case{80, true}, Case{100, false}, Case{5000, false}}) {
        const std::vector<uint8_t> bytes = repeated(c.repeats);
        Surface s;
        std::string error;
        EXPECT_EQ(decodeImage(bytes.data(), bytes.size(), s, error), c.decodes) << c.repeats << ": " << error;
        if (c.decodes) EXPECT_EQ(s.width, 32) << c.repeats;
        else EXPECT_NE(error.find("bad JPEG data: more than 100 scans"), std::string::npos) << error;
    }
}

TEST(ImageCodec, EveryTruncationOfEveryFormatIsSafe) {
    std::vector<std::vector<uint8_t>> files = {encodePng(sample()), encodeJpeg(sample(), 80)};
    for (const char* name : {"tiny.gif", "tiny_interlaced.gif", "tiny24.bmp", "tiny8.bmp", "tiny32a.bmp"})
        files.push_back(readFileBytes(std::string(KESTRIN_TEST_DIR) + "/fixtures/" + name));
    for (const auto& file : files)
        for (size_t n = 0; n < file.size(); ++n) {
            Surface s;
            std::string error;
            if (!decodeImage(file.data(), n, s, error)) {
                EXPECT_FALSE(error.empty());
            }
        }
}

TEST(ImageCodec, CorruptedBytesNeverCrash) {
    std::vector<std::vector<uint8_t>> files = {encodePng(sample()), encodeJpeg(sample(), 80)};
    for (const char* name : {"tiny.gif", "tiny_interlaced.gif", "tiny24.bmp", "tiny8.bmp", "tiny32a.bmp", "cmyk.jpg"})
        files.push_back(readFileBytes(std::string(KESTRIN_TEST_DIR) + "/fixtures/" + name));
    uint32_t state = 12345;  // a fixed sequence, so any failure repeats
    auto next = [&] { return state = state * 1103515245u + 12345u; };
    for (const auto& file : files)
        for (int round = 0; round < 300; ++round) {
            std::vector<uint8_t> bytes = file;
            for (int flips = 1 + int(next() % 4); flips > 0; --flips)
                bytes[(next() >> 8) % bytes.size()] = uint8_t(next() >> 16);
            Surface s;
            std::string error;
            if (decodeImage(bytes.data(), bytes.size(), s, error)) {
                EXPECT_TRUE(imageSizeAllowed(s.width, s.height));
                EXPECT_EQ(s.pixels.size(), size_t(s.width) * size_t(s.height));
            } else {
                EXPECT_FALSE(error.empty());
            }
        }
}
