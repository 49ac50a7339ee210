// GIF: the first frame of the file, composed onto a transparent canvas of the screen's size.
#include <algorithm>
#include <array>

#include "kit/raster/ImageCodec.hpp"

namespace nme {

namespace {

// A cursor over the bytes; u8 and u16 (little-endian) do no bounds checks, so callers ask has()
// first.
struct Reader {
    const uint8_t* d;
    size_t n, at = 0;
    bool has(size_t k) const { return at + k <= n; }
    uint8_t u8() { return d[at++]; }
    int u16() {
        int v = d[at] | (d[at + 1] << 8);
        at += 2;
        return v;
    }
};

// Reads the chained data sub-blocks into one buffer; false when they run past the end.
bool readSubBlocks(Reader& r, std::vector<uint8_t>& out) {
    // Each sub-block is a length byte followed by that many bytes, and a zero length ends the
    // chain.
    while (r.has(1)) {
        size_t len = r.u8();
        if (len == 0) return true;
        if (!r.has(len)) return false;
        out.insert(out.end(), r.d + r.at, r.d + r.at + len);
        r.at += len;
    }
    return false;
}

// LZW to colour indices; stops quietly at the end of data or once every pixel is known.
bool lzwDecode(const std::vector<uint8_t>& in, int minCodeSize, size_t pixelCount, std::vector<uint8_t>& out) {
    // Keeping the minimum code size at 11 or less keeps every code width within 12 bits.
    if (minCodeSize < 1 || minCodeSize > 11) return false;
    // Minimum code size 8 gives clear 256 and end 257, with the first table code at 258.
    const int clear = 1 << minCodeSize, end = clear + 1;
    std::vector<uint16_t> prefix(4096);
    std::vector<uint8_t> suffix(4096), stack;
    stack.reserve(4096);
    for (int i = 0; i < clear; ++i) suffix[size_t(i)] = uint8_t(i);
    int codeSize = minCodeSize + 1, next = end + 1, prev = -1;
    uint8_t first = 0;
    uint32_t bits = 0;
    int bitCount = 0;
    out.clear();
    out.reserve(pixelCount);
    for (size_t i = 0; i < in.size() && out.size() < pixelCount;) {
        while (bitCount < codeSize && i < in.size()) bits |= uint32_t(in[i++]) << bitCount, bitCount += 8;
        if (bitCount < codeSize) break;
        int code = int(bits & ((1u << codeSize) - 1));
        bits >>= codeSize;
        bitCount -= codeSize;
        if (code == clear) {
            // Clear resets the code width and empties the table of added codes.
            codeSize = minCodeSize + 1, next = end + 1, prev = -1;
            continue;
        }
        if (code == end) break;
        // The first code after a clear must be a literal index.
        if (prev < 0) {
            if (code >= clear) return false;
            out.push_back(uint8_t(code));
            first = uint8_t(code), prev = code;
            continue;
        }
        int cur = code;
        stack.clear();
        // A code equal to next is the previous string followed by that string's first index.
        if (code >= next) {
            if (code > next) return false;
            stack.push_back(first);
            cur = prev;
        }
        while (cur >= clear) {
            // Caps the chain length so a looping prefix table cannot grow the stack without end.
            if (stack.size() >= 4096) return false;
            stack.push_back(suffix[size_t(cur)]);
            cur = prefix[size_t(cur)];
        }
        stack.push_back(uint8_t(cur));
        first = uint8_t(cur);
        for (auto it = stack.rbegin(); it != stack.rend() && out.size() < pixelCount; ++it) out.push_back(*it);
        // Once 4096 codes exist, no more are added and the width stays at 12.
        if (next < 4096) {
            prefix[size_t(next)] = uint16_t(prev);
            suffix[size_t(next)] = first;
            ++next;
            if (next == (1 << codeSize) && codeSize < 12) ++codeSize;
        }
        prev = code;
    }
    // Output with no indices counts as a failure.
    return !out.empty();
}

}  // namespace

bool decodeGif(const uint8_t* data, size_t size, Surface& out, std::string& error) {
    Reader r{data, size};
    auto fail = [&](const char* why) {
        error = std::string("bad GIF data: ") + why;
        return false;
    };
    // 13 bytes cover the 6-byte signature and the 7-byte screen descriptor.
    if (!r.has(13)) return fail("truncated header");
    r.at = 6;
    int width = r.u16(), height = r.u16();
    uint8_t flags = r.u8();
    r.at += 2;  // background index, aspect
    if (!imageSizeAllowed(width, height)) return fail("bad screen size");
    std::array<uint32_t, 256> global{}, local{};
    auto readTable = [&](std::array<uint32_t, 256>& table, int entries) {
        if (!r.has(size_t(entries) * 3)) return false;
        for (int i = 0; i < entries; ++i) {
            uint32_t rr = r.u8(), gg = r.u8(), bb = r.u8();
            table[size_t(i)] = 0xFF000000u | rr << 16 | gg << 8 | bb;
        }
        return true;
    };
    // A table holds 2 << n entries, so a size field of 7 gives 256.
    int globalEntries = (flags & 0x80) ? 2 << (flags & 7) : 0;
    if (globalEntries && !readTable(global, globalEntries)) return fail("truncated colour table");
    int transparent = -1;
    while (r.has(1)) {
        uint8_t tag = r.u8();
        if (tag == 0x3B) break;
        if (tag == 0x21) {
            if (!r.has(1)) return fail("truncated extension");
            uint8_t label = r.u8();
            std::vector<uint8_t> block;
            if (!readSubBlocks(r, block)) return fail("truncated extension");
            // A graphic control extension with bit 0 set gives the transparent index from its byte
            // 3; the last such extension before the image wins.
            if (label == 0xF9 && block.size() >= 4 && (block[0] & 1)) transparent = block[3];
            continue;
        }
        // Only the first image descriptor is decoded; the function returns after it.
        if (tag != 0x2C) return fail("unknown block");
        if (!r.has(9)) return fail("truncated image descriptor");
        int left = r.u16(), top = r.u16(), w = r.u16(), h = r.u16();
        uint8_t imageFlags = r.u8();
        const std::array<uint32_t, 256>* table = &global;
        int entries = globalEntries;
        // A local table replaces the global one for this frame only.
        if (imageFlags & 0x80) {
            entries = 2 << (imageFlags & 7);
            if (!readTable(local, entries)) return fail("truncated colour table");
            table = &local;
        }
        if (!r.has(1)) return fail("truncated image");
        int minCode = r.u8();
        std::vector<uint8_t> compressed, indices;
        if (!readSubBlocks(r, compressed)) return fail("truncated image data");
        if (!imageSizeAllowed(w, h)) return fail("bad frame size");
        if (!lzwDecode(compressed, minCode, size_t(w) * size_t(h), indices)) return fail("bad image data");
        // Rows of an interlaced frame come in four passes.
        std::vector<int> rowOrder;
        if (imageFlags & 0x40) {
            for (int pass = 0; pass < 4; ++pass) {
                // The four passes take rows 0, 8, 16… then 4, 12… then 2, 6… then 1, 3…, so h = 5
                // gives rows 0, 4, 2, 1, 3.
                static const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
                for (int y = start[pass]; y < h; y += step[pass]) rowOrder.push_back(y);
            }
        } else {
            for (int y = 0; y < h; ++y) rowOrder.push_back(y);
        }
        Surface s(width, height);
        for (size_t i = 0; i < indices.size(); ++i) {
            // Each index is offset by the frame's left and top, and its row is looked up through
            // rowOrder.
            int x = left + int(i % size_t(w)), y = top + rowOrder[i / size_t(w)];
            int idx = indices[i];
            // Transparent indices, indices past the table and pixels off the screen are skipped.
            if (idx == transparent || idx >= entries || !s.contains(x, y)) continue;
            s.at(x, y) = (*table)[size_t(idx)];
        }
        out = std::move(s);
        return true;
    }
    return fail("no image");
}

}  // namespace nme
