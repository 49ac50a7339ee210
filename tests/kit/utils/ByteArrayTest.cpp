/*
 * Exercises ByteArray through its typed writes and reads in both byte orders, end-of-file and
 * parameter errors, resizing, copies between arrays and onto the same array, zlib and deflate
 * compression, shared storage with rt::Bytes and files, and the script-side class. Written bytes
 * are compared as hex strings built by the helper below. Reads move the position, and the tests
 * check where it ends up, including that a failing read leaves it where it was.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "app/TempDir.hpp"
#include "kit/errors/Error.hpp"
#include "kit/utils/ByteArray.hpp"
#include "runtime/core/Class.hpp"
#include "runtime/core/Reflect.hpp"
#include "runtime/core/Type.hpp"
#include "support/ThrownText.hpp"

using namespace nme;

namespace {

// Renders the whole buffer, whatever the position, as two lowercase digits per byte with the high
// nibble first; 0x3f gives "3f".
std::string hex(const ByteArray& b) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (uint8_t c : b.buffer()) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

}  // namespace

TEST(ByteArray, TypedWritesInBothByteOrders) {
    // Each case writes into a fresh default array, which is big-endian, and into a little-endian
    // one.
    struct Case {
        const char* what;
        void (*write)(ByteArray&);
        const char* big;
        const char* little;
    };
    const Case cases[] = {
        {"short", [](ByteArray& b) { b.writeShort(0x1234); }, "1234", "3412"},
        {"short wraps", [](ByteArray& b) { b.writeShort(-2); }, "fffe", "feff"},
        {"int", [](ByteArray& b) { b.writeInt(0x01020304); }, "01020304", "04030201"},
        {"unsigned int", [](ByteArray& b) { b.writeUnsignedInt(4294967295.0); }, "ffffffff", "ffffffff"},
        {"float", [](ByteArray& b) { b.writeFloat(1.5); }, "3fc00000", "0000c03f"},
        {"double", [](ByteArray& b) { b.writeDouble(-2); }, "c000000000000000", "00000000000000c0"},
        {"utf", [](ByteArray& b) { b.writeUTF("h\xc3\xa9"); }, "000368c3a9", "030068c3a9"},
        {"byte and bool",
         [](ByteArray& b) {
             // Only the low byte of 0x1ff is kept (ff), and true is written as 01.
             b.writeByte(0x1ff);
             b.writeBoolean(true);
         },
         "ff01", "ff01"},
    };
    for (const auto& c : cases) {
        ByteArray big, little;
        little.set_endian("littleEndian");
        c.write(big);
        c.write(little);
        EXPECT_EQ(hex(big), c.big) << c.what;
        EXPECT_EQ(hex(little), c.little) << c.what;
    }
}

TEST(ByteArray, ReadsBackWhatWasWritten) {
    for (const char* endian : {"bigEndian", "littleEndian"}) {
        ByteArray b;
        b.set_endian(endian);
        b.writeShort(-12345);
        // 54321 is beyond a signed short, so its 16-bit pattern is stored and only
        // readUnsignedShort returns it intact.
        b.writeShort(54321);
        b.writeInt(-7);
        b.writeUnsignedInt(3000000000.0);
        b.writeFloat(0.25);
        b.writeDouble(3.141592653589793);
        b.writeByte(-3);
        b.writeUTF("text");
        // Stores three bytes for this five-byte input, and readMultiByte(3) below turns them back
        // into the same five bytes.
        b.writeMultiByte("\xc3\xa9t\xc3\xa9", "iso-8859-1");
        EXPECT_EQ(b.get_position(), b.get_length());
        b.set_position(0);
        EXPECT_EQ(b.readShort(), -12345) << endian;
        EXPECT_EQ(b.readUnsignedShort(), 54321);
        EXPECT_EQ(b.readInt(), -7);
        EXPECT_EQ(b.readUnsignedInt(), 3000000000.0);
        EXPECT_EQ(b.readFloat(), 0.25);
        EXPECT_EQ(b.readDouble(), 3.141592653589793);
        EXPECT_EQ(b.readByte(), -3);
        // 6 is the 2-byte length plus the 4 bytes of "text", and 3 is the multibyte part.
        EXPECT_EQ(b.get_bytesAvailable(), 6 + 3);
        EXPECT_EQ(b.readUTF().str(), "text");
        EXPECT_EQ(b.readMultiByte(3, "iso-8859-1").str(), "\xc3\xa9t\xc3\xa9");
        EXPECT_EQ(b.get_bytesAvailable(), 0);
    }
}

TEST(ByteArray, ReadingPastTheEndThrowsAndMovesNothing) {
    ByteArray b;
    b.writeByte(1);
    b.writeByte(2);
    b.writeByte(3);
    b.set_position(1);
    // At position 1 only two bytes remain and readInt needs four, so it throws and leaves the
    // position at 1.
    EXPECT_EQ(thrownText([&] { b.readInt(); }), "Error #2030: End of file was encountered.");
    EXPECT_EQ(b.get_position(), 1);
    b.set_position(100);
    EXPECT_EQ(thrownText([&] { b.readByte(); }), "Error #2030: End of file was encountered.");
    b.set_position(0);
    // Overwrites bytes 0–1 with 0x0032, a claimed length of 50. The array stays 3 bytes long, so
    // readUTF throws and leaves the position at 0.
    b.writeShort(50);  // a UTF length that claims more than there is
    b.set_position(0);
    EXPECT_EQ(thrownText([&] { b.readUTF(); }), "Error #2030: End of file was encountered.");
    EXPECT_EQ(b.get_position(), 0);
    try {
        b.readUTFBytes(10);
        FAIL();
    } catch (const rt::Thrown& t) {
        // The thrown value is an EOFError carrying 2030, and it also counts as an
        // nme.errors.Error.
        auto* err = t.value().as<EOFError>();
        ASSERT_NE(err, nullptr);
        EXPECT_EQ(err->errorID, 2030);
        EXPECT_TRUE(rt::Type::resolveClass("nme.errors.Error")->isInstance(t.value()));
    }
    EXPECT_EQ(thrownText([&] { b.set_endian("middle"); }),
              "Error #2008: Parameter endian must be one of the accepted values.");
}

TEST(ByteArray, LengthGrowsAndTruncatesAndIndexAccess) {
    ByteArray b;
    b.writeInt(0x01020304);
    // Growing pads with zeros. Shrinking to 2 pulls the position back from 4 to 2.
    b.set_length(6);
    EXPECT_EQ(hex(b), "010203040000");
    b.set_length(2);
    EXPECT_EQ(hex(b), "0102");
    EXPECT_EQ(b.get_position(), 2);
    // Setting index 4 on a 2-byte array zero-fills indexes 2 and 3, giving length 5. Reading past
    // the end returns 0 instead of throwing.
    b.setByteAt(4, 0xab);
    EXPECT_EQ(hex(b), "01020000ab");
    EXPECT_EQ(b.getByteAt(99), 0);
    // Position 8 is beyond length 5, so bytes 5 to 7 become zeros and the length becomes 9.
    b.set_position(8);
    b.writeByte(7);  // writing past the end fills the gap with zeros
    EXPECT_EQ(b.get_length(), 9);
    b.clear();
    EXPECT_EQ(b.get_length(), 0);
    EXPECT_EQ(b.get_position(), 0);
}

TEST(ByteArray, CopiesBetweenArraysIncludingItself) {
    ByteArray src;
    src.writeUTFBytes("abcdef");
    ByteArray dst;
    src.set_position(2);
    // Reads "cde" from position 2 into dst at offset 1. dst's byte 0 is zero-filled, and src moves
    // on to 2 + 3 = 5.
    src.readBytes(&dst, 1, 3);
    EXPECT_EQ(hex(dst), "00636465");
    EXPECT_EQ(src.get_position(), 5);
    src.set_position(0);
    // Length 0 means up to the end, so all six bytes go to offset 3. "abcabcdef" shows the source
    // bytes are taken before the overlapping write.
    src.readBytes(&src, 3, 0);  // the rest, onto itself
    EXPECT_EQ(src.toString().str(), "abcabcdef");
    ByteArray out;
    // Offset 6 with length 0 copies from there to the end of the 9 bytes, which is "def".
    out.writeBytes(&src, 6, 0);
    EXPECT_EQ(out.toString().str(), "def");
    // 8 + 5 = 13 exceeds the 9 source bytes.
    EXPECT_EQ(thrownText([&] { out.writeBytes(&src, 8, 5); }), "Error #2006: The supplied index is out of bounds.");
    // nothing left to read, into an array with no storage yet: nothing is copied
    ByteArray empty, none;
    empty.readBytes(&none, 0, 0);
    EXPECT_EQ(none.get_length(), 0);
}

TEST(ByteArray, CompressRoundTripsInBothAlgorithmsAndKeepsBadData) {
    std::string text;
    // 200 × 11 = 2200 bytes of repeated text, so the compressed form must be under 220 bytes.
    for (int i = 0; i < 200; ++i) text += "round trip ";
    for (const char* algorithm : {"zlib", "deflate"}) {
        ByteArray b;
        b.writeUTFBytes(text);
        b.compress(rt::Dynamic(rt::String(algorithm)));
        EXPECT_LT(b.get_length(), int(text.size()) / 10) << algorithm;
        EXPECT_EQ(b.get_position(), b.get_length());
        ByteArray copy;
        // Offset 0 with length 0 copies all of the compressed bytes before b is uncompressed.
        copy.writeBytes(&b, 0, 0);
        b.uncompress(rt::Dynamic(rt::String(algorithm)));
        EXPECT_EQ(b.toString().str(), text);
        EXPECT_EQ(b.get_position(), 0);
        // The other algorithm does not read it: an error, and the compressed bytes stay.
        const char* other = std::string(algorithm) == "zlib" ? "deflate" : "zlib";
        std::string before = hex(copy);
        EXPECT_EQ(thrownText([&] { copy.uncompress(rt::Dynamic(rt::String(other))); }),
                  "Error #2058: There was an error decompressing the data.");
        // The failed uncompress leaves copy's bytes exactly as they were.
        EXPECT_EQ(hex(copy), before);
    }
    ByteArray z;
    z.writeUTFBytes("x");
    // A null algorithm means zlib, whose header starts with 0x78.
    z.compress(rt::Dynamic());
    EXPECT_EQ(hex(z).substr(0, 2), "78");  // the zlib header by default
    EXPECT_EQ(thrownText([&] { z.compress(rt::Dynamic(rt::String("lzma"))); }),
              "Error #2004: One of the parameters is invalid.");
}

TEST(ByteArray, SharesStorageWithBytesAndFiles) {
    auto bytes = rt::make<rt::Bytes>(4);
    // Writes go into the given Bytes object itself: byte 0 shows in bytes, and the fifth byte
    // grows it to length 5.
    ByteArray b(bytes);
    b.writeInt(0x0a0b0c0d);
    EXPECT_EQ(bytes->get(0), 0x0a);
    b.writeByte(1);
    EXPECT_EQ(bytes->length(), 5);

    TempDir dir;
    b.writeFile(rt::String(dir.file("out.bin")));
    auto back = ByteArray::readFile(rt::String(dir.file("out.bin")));
    EXPECT_EQ(hex(*back), "0a0b0c0d01");
    // A missing file gives null rather than a throw.
    EXPECT_EQ(ByteArray::readFile(rt::String(dir.file("missing"))), nullptr);

    auto shared = rt::Bytes::ofString("\xEF\xBB\xBFtext");
    auto wrapped = ByteArray::fromBytes(shared);
    EXPECT_EQ(wrapped->bytes().get(), shared.get());
    // toString drops the leading UTF-8 byte-order mark, while asString keeps every byte.
    EXPECT_EQ(wrapped->toString().str(), "text");
    EXPECT_EQ(wrapped->asString().str(), "\xEF\xBB\xBFtext");
}

// Anything but a regular file is refused unread, with what it is: /dev/zero was read to the read
// limit and came back as null, like a missing file.
TEST(ByteArray, ReadFileRefusesWhatIsNoRegularFile) {
    TempDir dir;
    const std::string folder = dir.file("folder");
    std::filesystem::create_directory(folder);
    // A character device and a folder each throw with their kind named in the message.
    const std::pair<std::string, const char*> cases[] = {{"/dev/zero", "a character device"}, {folder, "a folder"}};
    for (const auto& [path, kind] : cases)
        EXPECT_EQ(thrownText([&] { ByteArray::readFile(rt::String(path)); }),
                  "Could not read file " + path + ": " + kind + ", not a regular file");
}

TEST(ByteArray, ScriptSideConstructorAndEndianConstants) {
    rt::Class* c = rt::Type::resolveClass("nme.utils.ByteArray");
    ASSERT_NE(c, nullptr);
    // The argument array [3] makes a 3-byte array, and the script-side default order is
    // "bigEndian".
    auto b = rt::Type::createInstance(c, rt::Dynamic(rt::make<rt::Array>(std::vector<rt::Dynamic>{3})));
    EXPECT_EQ(rt::Reflect::getProperty(b, "length").asInt(), 3);
    EXPECT_EQ(rt::toString(rt::Reflect::getProperty(b, "endian")).str(), "bigEndian");
    rt::Class* endian = rt::Type::resolveClass("nme.utils.Endian");
    ASSERT_NE(endian, nullptr);
    rt::Reflect::setProperty(b, "endian", rt::Reflect::field(rt::Dynamic(endian), "LITTLE_ENDIAN"));
    EXPECT_EQ(rt::toString(rt::Reflect::getProperty(b, "endian")).str(), "littleEndian");
}
