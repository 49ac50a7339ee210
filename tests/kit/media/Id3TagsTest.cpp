/*
 * Builds ID3 data by hand and checks what readId3Tags recovers from it. The helpers frame, tagV23
 * and read build a version 2.3 tag from frames and pass its raw bytes to the reader. The first
 * test covers text in three encodings. The second covers a version 1 tail read when no version 2
 * header leads the bytes. The third covers sizes that claim more than the bytes hold.
 */
#include <gtest/gtest.h>

#include <string>

#include "kit/media/Id3Tags.hpp"

using namespace nme;

namespace {

// The frame header is the four-letter id, then the body length as a plain 32-bit big-endian
// number, then two zero flag bytes. For example, a 5-byte body gives the size bytes 00 00 00 05.
std::string frame(const char* id, const std::string& body) {
    std::string f(id, 4);
    uint32_t n = uint32_t(body.size());
    for (int shift : {24, 16, 8, 0}) f.push_back(char(n >> shift));
    f += std::string(2, '\0');
    return f + body;
}

// The tag header is "ID3", major version 3, revision 0 and zero flags. claimedSize need not match
// the frames, which lets the last test make the header lie.
std::string tagV23(const std::string& frames, uint32_t claimedSize) {
    std::string t = "ID3";
    t += char(3);
    t += char(0);
    t += char(0);
    // The size is stored as four 7-bit groups with each top bit clear. For example, 0x0FFFFFFF
    // becomes four 0x7F bytes.
    for (int shift : {21, 14, 7, 0}) t.push_back(char((claimedSize >> shift) & 0x7F));
    return t + frames;
}

Id3Tags read(const std::string& bytes) {
    return readId3Tags(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

}  // namespace

TEST(Id3Tags, VersionTwoTextFramesInEachEncoding) {
    std::string frames = frame("TIT2", std::string("\0Caf\xe9", 5)) +  // Latin-1
                         frame("TPE1", std::string("\x01\xff\xfeZ\0\xfc\0", 7)) +  // UTF-16 with BOM
                         frame("TALB", std::string("\x03\xc3\x9c"
                                                   "ber",
                                                   6)) +  // UTF-8
                         frame("COMM", std::string("\0eng\0nice", 9)) +
                         frame("TRCK", std::string("\0"
                                                   "7",
                                                   2));
    // The claimed size equals the frames exactly, so the trailing text lies outside the tag and
    // must not reach any field.
    Id3Tags t = read(tagV23(frames, uint32_t(frames.size())) + "audio frames follow");
    EXPECT_TRUE(t.found);
    EXPECT_EQ(t.songName, "Caf\xc3\xa9");
    EXPECT_EQ(t.artist, "Z\xc3\xbc");
    EXPECT_EQ(t.album,
              "\xc3\x9c"
              "ber");
    EXPECT_EQ(t.comment, "nice");
    EXPECT_EQ(t.track, "7");
}

TEST(Id3Tags, VersionOneTailFillsWhatVersionTwoLacks) {
    std::string v1 = "TAG";
    // Each field is zero-padded to its fixed width, and an over-long string is cut to that width.
    auto field = [&v1](std::string s, size_t n) {
        s.resize(n, '\0');
        v1 += s;
    };
    field("Title", 30);
    field("Artist", 30);
    field("Album", 30);
    field("1999", 4);
    field("Comment", 28);
    // The zero byte followed by a track byte gives a 28-byte comment. The track byte 3 is expected
    // back as the text "3", and the final byte is 12.
    v1 += '\0';
    v1 += char(3);
    v1 += char(12);
    // The 200 filler bytes do not start with "ID3", so only the 128-byte tail at the end can
    // supply fields.
    Id3Tags t = read(std::string(200, 'x') + v1);
    EXPECT_TRUE(t.found);
    EXPECT_EQ(t.songName, "Title");
    EXPECT_EQ(t.year, "1999");
    EXPECT_EQ(t.track, "3");
}

TEST(Id3Tags, SizesThatLieStayInsideTheBytes) {
    std::string frames = frame("TIT2", std::string("\0Song", 5));
    std::string big = frames;
    // Byte 7 is the lowest byte of the frame's size, so the 5-byte body now claims 127.
    big[7] = char(0x7f);  // the frame claims far more than there is
    // The cases are an over-claiming frame in a tag claiming 100000 bytes, a huge tag cut to its
    // 10-byte header plus a frame id, and a bare "ID3" and a bare "TAG" with nothing after them.
    for (const std::string& bytes :
         {tagV23(big, 100000), tagV23(frames, 0x0FFFFFFF).substr(0, 14), std::string("ID3"), std::string("TAG")}) {
        Id3Tags t = read(bytes);
        EXPECT_TRUE(t.songName.empty());
    }
    EXPECT_FALSE(read("no tags here").found);
}
