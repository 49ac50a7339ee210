/*
 * Pulls the song fields out of a file's ID3 tags. readId3Tags first walks the version 2 frames at
 * the front of the bytes, then reads the 128-byte version 1 tag at the end, which fills only
 * fields still empty, so version 2 values win. Frame bodies are turned into UTF-8 from Latin-1,
 * from UTF-16 with or without a byte-order mark, or from UTF-8 as stored. The found flag is set by
 * any recognised version 2 frame or by a version 1 tag.
 */
#include "kit/media/Id3Tags.hpp"

#include <cstring>
#include <string_view>

#include "runtime/text/Utf8Codec.hpp"

namespace nme {

namespace {

// Each Latin-1 byte equals its Unicode code point, so it is appended as that code point; 0xE9
// becomes the two UTF-8 bytes of é.
std::string latin1ToUtf8(std::string_view s) {
    std::string out;
    for (unsigned char c : s) rt::utf8::append(out, c);
    return out;
}

std::string utf16ToUtf8(const uint8_t* p, size_t n, bool bigEndian) {
    // A byte-order mark overrides the endianness the encoding byte chose and is skipped; FE FF
    // means big-endian, FF FE little-endian.
    if (n >= 2 && ((p[0] == 0xFF && p[1] == 0xFE) || (p[0] == 0xFE && p[1] == 0xFF))) {
        bigEndian = p[0] == 0xFE;
        p += 2;
        n -= 2;
    }
    std::string out;
    // Only whole 16-bit units are read, so an odd trailing byte is dropped, and a zero unit ends
    // the text.
    for (size_t i = 0; i + 1 < n; i += 2) {
        uint32_t u = bigEndian ? (p[i] << 8 | p[i + 1]) : (p[i + 1] << 8 | p[i]);
        if (u == 0) break;
        // A high surrogate followed by a low one makes one code point: D83D DE00 gives 0x10000 +
        // (0x3D << 10) + 0x200 = 0x1F600. An unpaired surrogate is appended as it stands.
        if (u >= 0xD800 && u < 0xDC00 && i + 3 < n) {
            uint32_t lo = bigEndian ? (p[i + 2] << 8 | p[i + 3]) : (p[i + 3] << 8 | p[i + 2]);
            if (lo >= 0xDC00 && lo < 0xE000) {
                u = 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00);
                i += 2;
            }
        }
        rt::utf8::append(out, u);
    }
    return out;
}

// Strips the NUL and space padding that fixed-width and terminated fields leave at the end.
std::string trimmed(std::string s) {
    while (!s.empty() && (s.back() == '\0' || s.back() == ' ')) s.pop_back();
    return s;
}

// A text frame's body: its encoding byte, then the text.
std::string frameText(const uint8_t* p, size_t n) {
    // Encoding 3 is UTF-8 copied up to the first NUL; encoding 0 and any unknown value are read as
    // Latin-1.
    if (n == 0) return {};
    uint8_t enc = p[0];
    ++p;
    --n;
    switch (enc) {
        case 1:
            return utf16ToUtf8(p, n, false);
        case 2:
            return utf16ToUtf8(p, n, true);
        case 3:
            return trimmed(std::string(reinterpret_cast<const char*>(p), strnlen(reinterpret_cast<const char*>(p), n)));
        default:
            return trimmed(latin1ToUtf8(
                std::string_view(reinterpret_cast<const char*>(p), strnlen(reinterpret_cast<const char*>(p), n))));
    }
}

// A comment frame: encoding, three bytes of language, a description, then the text.
std::string commentText(const uint8_t* p, size_t n) {
    // At least the encoding byte and the three language bytes are needed. The description starts
    // at offset 4, and in UTF-16 its terminator is a zero pair found at even steps from there.
    if (n < 4) return {};
    uint8_t enc = p[0];
    size_t i = 4;
    bool wide = enc == 1 || enc == 2;
    while (i < n) {  // skip the description and its terminator
        if (wide) {
            if (i + 1 < n && p[i] == 0 && p[i + 1] == 0) {
                i += 2;
                break;
            }
            i += 2;
        } else {
            if (p[i] == 0) {
                ++i;
                break;
            }
            ++i;
        }
    }
    // A description that runs to the end of the body leaves no text, so the comment is empty.
    if (i >= n) return {};
    // The encoding byte is put back in front of the text so that frameText can decode it like any
    // text frame.
    std::string body(1, char(enc));
    body.append(reinterpret_cast<const char*>(p + i), n - i);
    return frameText(reinterpret_cast<const uint8_t*>(body.data()), body.size());
}

void setField(Id3Tags& t, std::string_view id, const uint8_t* body, size_t n) {
    // The three-letter ids are version 2.2 frames and the four-letter ones belong to 2.3 and 2.4.
    // A later frame with the same id overwrites an earlier one.
    if (id == "TIT2" || id == "TT2") t.songName = frameText(body, n);
    else if (id == "TPE1" || id == "TP1") t.artist = frameText(body, n);
    else if (id == "TALB" || id == "TAL") t.album = frameText(body, n);
    else if (id == "TYER" || id == "TDRC" || id == "TYE") t.year = frameText(body, n);
    else if (id == "TCON" || id == "TCO") t.genre = frameText(body, n);
    else if (id == "TRCK" || id == "TRK") t.track = frameText(body, n);
    else if (id == "COMM" || id == "COM") t.comment = commentText(body, n);
    else return;
    // Unrecognised ids return above, so only known frames set found.
    t.found = true;
}

uint32_t syncsafe(const uint8_t* p) {
    // A syncsafe number keeps 7 bits per byte, 28 bits in all: 00 00 02 01 gives (2 << 7) | 1 =
    // 257.
    return uint32_t(p[0] & 0x7F) << 21 | uint32_t(p[1] & 0x7F) << 14 | uint32_t(p[2] & 0x7F) << 7 | (p[3] & 0x7F);
}
uint32_t bigEndian32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

void readVersion2(Id3Tags& t, const uint8_t* bytes, size_t length) {
    if (length < 10 || std::memcmp(bytes, "ID3", 3) != 0) return;
    int version = bytes[3];
    // The tag's size leaves out its 10-byte header, and the end is capped at the bytes given.
    size_t end = std::min(length, size_t(10) + syncsafe(bytes + 6));
    size_t pos = 10;
    if (bytes[5] & 0x40 && version >= 3 && pos + 4 <= end)  // an extended header
        pos += version == 4 ? syncsafe(bytes + pos) : bigEndian32(bytes + pos) + 4;
    const size_t header = version == 2 ? 6 : 10;
    // A zero byte where a frame id should start marks the padding after the last frame.
    while (pos + header <= end && bytes[pos] != 0) {
        std::string_view id(reinterpret_cast<const char*>(bytes + pos), version == 2 ? 3 : 4);
        size_t size = version == 2   ? (size_t(bytes[pos + 3]) << 16 | size_t(bytes[pos + 4]) << 8 | bytes[pos + 5])
                      : version == 4 ? syncsafe(bytes + pos + 4)
                                     : bigEndian32(bytes + pos + 4);
        pos += header;
        // A frame claiming more bytes than remain ends the walk, so no read passes end.
        if (size > end - pos) break;
        setField(t, id, bytes + pos, size);
        pos += size;
    }
}

void readVersion1(Id3Tags& t, const uint8_t* bytes, size_t length) {
    // The version 1 tag is the last 128 bytes: title at 3, artist at 33, album at 63, year at 93,
    // then the comment.
    if (length < 128) return;
    const char* tag = reinterpret_cast<const char*>(bytes + length - 128);
    if (std::memcmp(tag, "TAG", 3) != 0) return;
    auto field = [&](size_t at, size_t n) {
        return trimmed(latin1ToUtf8(std::string_view(tag + at, strnlen(tag + at, n))));
    };
    auto fill = [](std::string& into, std::string v) {
        if (into.empty()) into = std::move(v);
    };
    fill(t.songName, field(3, 30));
    fill(t.artist, field(33, 30));
    fill(t.album, field(63, 30));
    fill(t.year, field(93, 4));
    // A zero at byte 125 means byte 126 holds a track number, which shortens the comment to 28
    // bytes.
    fill(t.comment, field(97, tag[125] == 0 ? 28 : 30));
    if (tag[125] == 0 && tag[126] != 0) fill(t.track, std::to_string(uint8_t(tag[126])));
    t.found = true;
}

}  // namespace

Id3Tags readId3Tags(const uint8_t* bytes, size_t length) {
    Id3Tags t;
    // Null bytes give empty tags with found false.
    if (!bytes) return t;
    readVersion2(t, bytes, length);
    readVersion1(t, bytes, length);
    return t;
}

}  // namespace nme
