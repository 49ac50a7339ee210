// BMP: uncompressed 1, 4, 8, 16, 24 and 32 bits per pixel (16 and 32 with or without bit
// fields), bottom-up or top-down; run-length encoded 4 and 8 bits per pixel.
#include <algorithm>
#include <cstring>

#include "kit/raster/ImageCodec.hpp"

namespace nme {

// Little-endian reads; callers check that the bytes exist first.
static uint32_t le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
static uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// Counts the mask's trailing zero bits, so 0x3E0 gives 5; a zero mask gives 0.
static int shiftOf(uint32_t mask) {
    int s = 0;
    while (mask && !(mask & 1)) mask >>= 1, ++s;
    return s;
}

static uint32_t channel(uint32_t v, uint32_t mask) {
    if (!mask) return 0;
    // Scales a masked field to 0..255. With mask 0x7C00, a field of 31 gives 255 and a field of 16
    // gives 131 (16 * 255 / 31, truncated).
    uint32_t bits = (v & mask) >> shiftOf(mask), max = mask >> shiftOf(mask);
    return max ? bits * 255 / max : 0;
}

// A run-length encoded image (8 bits: one palette index a byte, 4 bits: two a byte, high nibble
// first), bottom row first. Pixels that deltas and line ends skip stay transparent. Runs that
// reach past a row or the image are cut there; data that ends before the end-of-image mark ends
// the image.
static void decodeRle(const uint8_t* d, size_t n, int bpp, const std::vector<uint32_t>& palette, Surface& s) {
    const int64_t width = s.width, height = s.height;
    int64_t x = 0, y = 0;  // y counts rows from the bottom
    auto put = [&](unsigned value) {
        // Pixels past the surface still advance x but are not written. An index past the palette
        // paints opaque black.
        if (x < width && y < height)
            s.pixels[size_t((height - 1 - y) * width + x)] = value < palette.size() ? palette[value] : 0xFF000000u;
        ++x;
    };
    size_t at = 0;
    // Each step needs a two-byte pair, and reaching the top row ends decoding.
    while (at + 1 < n && y < height) {
        const unsigned count = d[at], value = d[at + 1];
        at += 2;
        if (count > 0) {
            // An encoded run repeats one byte; at 4 bits its two nibbles alternate, so count 5
            // with value 0x12 gives 1, 2, 1, 2, 1.
            for (unsigned i = 0; i < count && x < width; ++i)
                put(bpp == 8 ? value : (i % 2 == 0 ? value >> 4 : value & 15));
            continue;
        }
        if (value == 0) {  // end of line
            x = 0, ++y;
        } else if (value == 1) {  // end of image
            break;
        } else if (value == 2) {  // delta
            // A delta whose two bytes are missing ends decoding. Because y counts from the bottom,
            // the second byte moves up the image.
            if (at + 1 >= n) break;
            x += d[at], y += d[at + 1];
            at += 2;
        } else {  // `value` indices as they are, padded to a 16-bit boundary
            // 4-bit absolute runs hold two indices per byte, so 5 indices take 3 bytes, plus one
            // pad byte to reach an even count.
            const size_t bytes = bpp == 8 ? value : (value + 1) / 2;
            if (at + bytes > n) break;
            for (unsigned i = 0; i < value; ++i)
                put(bpp == 8 ? d[at + i] : (i % 2 == 0 ? d[at + i / 2] >> 4 : d[at + i / 2] & 15));
            at += bytes + (bytes & 1);
        }
    }
}

bool decodeBmp(const uint8_t* d, size_t n, Surface& out, std::string& error) {
    auto fail = [&](const char* why) {
        error = std::string("bad BMP data: ") + why;
        return false;
    };
    // 26 bytes hold the 14-byte file header and the smallest (12-byte) info header.
    if (n < 26) return fail("truncated header");
    uint32_t pixelOffset = le32(d + 10), headerSize = le32(d + 14);
    if (headerSize < 12 || 14 + size_t(headerSize) > n) return fail("bad header");
    int64_t width, height;
    int bpp;
    uint32_t compression = 0;
    if (headerSize == 12) {
        // The 12-byte core header has a 16-bit width and a signed 16-bit height.
        width = le16(d + 18), height = int16_t(le16(d + 20)), bpp = le16(d + 24);
    } else {
        if (n < 54) return fail("truncated header");
        width = int32_t(le32(d + 18)), height = int32_t(le32(d + 22)), bpp = le16(d + 28), compression = le32(d + 30);
    }
    // A negative height means the rows are stored top row first.
    bool topDown = height < 0;
    if (topDown) height = -height;
    if (!imageSizeAllowed(width, height)) return fail("bad size");
    // The default masks are 8-8-8 for 24 and 32 bits and 5-5-5 for 16 bits.
    uint32_t rMask = 0xFF0000, gMask = 0xFF00, bMask = 0xFF, aMask = 0;
    if (bpp == 16) rMask = 0x7C00, gMask = 0x3E0, bMask = 0x1F;
    if (compression == 3 && (bpp == 32 || bpp == 16)) {
        // Masks sit right after a 40-byte info header, which for headers of 52 bytes or more is
        // inside the header. Alpha is read at header byte 52 when the header reaches 56 bytes.
        size_t at = headerSize >= 52 ? 14 + 40 : 14 + headerSize;
        if (at + 12 > n) return fail("truncated bit fields");
        rMask = le32(d + at), gMask = le32(d + at + 4), bMask = le32(d + at + 8);
        if (headerSize >= 56) aMask = le32(d + 14 + 52);
    } else if (compression == 1 || compression == 2) {
        // Compression 1 is valid only at 8 bits, and 2 only at 4 bits.
        if (bpp != (compression == 1 ? 8 : 4)) return fail("run-length encoding of a bit depth it does not have");
        if (topDown) return fail("run-length encoded images are bottom-up");
    } else if (compression != 0) {
        return fail("compressed images are not supported");
    } else if (bpp == 32) {
        // Uncompressed 32-bit pixels take their top byte as alpha.
        aMask = 0xFF000000u;
    }
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return fail("unsupported bit depth");
    std::vector<uint32_t> palette;
    if (bpp <= 8) {
        // Core-header palette entries are 3 bytes (blue, green, red); the others are 4 bytes.
        size_t entrySize = headerSize == 12 ? 3 : 4;
        size_t colors = headerSize >= 36 ? le32(d + 46) : 0;
        // A colours-used count of zero, or one above what the depth allows, means the full table,
        // such as 256 entries for 8 bits.
        if (colors == 0 || colors > (1u << bpp)) colors = 1u << bpp;
        size_t at = 14 + headerSize;
        if (at + colors * entrySize > n) return fail("truncated palette");
        for (size_t i = 0; i < colors; ++i) {
            const uint8_t* e = d + at + i * entrySize;
            palette.push_back(0xFF000000u | uint32_t(e[2]) << 16 | uint32_t(e[1]) << 8 | e[0]);
        }
    }
    if (compression == 1 || compression == 2) {
        // Run-length images start fully transparent and need no size check, because the runs stop
        // where the data ends.
        if (pixelOffset > n) return fail("truncated pixel data");
        Surface s{int(width), int(height)};
        std::fill(s.pixels.begin(), s.pixels.end(), 0u);
        decodeRle(d + pixelOffset, n - pixelOffset, bpp, palette, s);
        out = std::move(s);
        return true;
    }
    // Rows are padded to 4 bytes, so 3 pixels at 24 bits take 9 bytes stored as 12.
    size_t rowBytes = ((size_t(width) * size_t(bpp) + 31) / 32) * 4;
    // Comparing against n - pixelOffset, once pixelOffset <= n is known, keeps the size check
    // itself from wrapping.
    if (pixelOffset > n || rowBytes * size_t(height) > n - pixelOffset) return fail("truncated pixel data");
    Surface s{int(width), int(height)};
    bool anyAlpha = false;
    for (int64_t row = 0; row < height; ++row) {
        const uint8_t* src = d + pixelOffset + size_t(row) * rowBytes;
        // Bottom-up files put their first stored row at the last surface row.
        uint32_t* dst = s.row(int(topDown ? row : height - 1 - row));
        for (int64_t x = 0; x < width; ++x) {
            uint32_t px;
            if (bpp == 24) {
                const uint8_t* p = src + x * 3;
                px = 0xFF000000u | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
            } else if (bpp == 16 || bpp == 32) {
                uint32_t v = bpp == 16 ? le16(src + x * 2) : le32(src + x * 4);
                uint32_t a = aMask ? channel(v, aMask) : 255;
                // Tracks whether any pixel has nonzero alpha, for the all-zero case below.
                anyAlpha = anyAlpha || a != 0;
                px = a << 24 | channel(v, rMask) << 16 | channel(v, gMask) << 8 | channel(v, bMask);
            } else {
                size_t bit = size_t(x) * size_t(bpp);
                // Indices are packed from the high bits down. At 4 bits, x = 3 is bit 12, which is
                // byte 1 shifted by 8 - 4 - 4 = 0, giving the low nibble.
                unsigned idx = (src[bit / 8] >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1);
                px = idx < palette.size() ? palette[idx] : 0xFF000000u;
            }
            dst[x] = px;
        }
    }
    // Many writers leave the alpha byte of 32-bit files at zero: such a file is opaque.
    if ((bpp == 32 || bpp == 16) && !anyAlpha)
        for (auto& p : s.pixels) p |= 0xFF000000u;
    // Decoded surfaces are handed out premultiplied.
    for (auto& p : s.pixels) p = premultiply(p);
    out = std::move(s);
    return true;
}

}  // namespace nme
