/*
 * Tests the Bytes buffer and BytesBuffer builder. It covers little-endian typed reads and writes,
 * range checks on every access, overlapping blits within one buffer, text and hex conversion, and
 * building from data. It also covers byte-wise comparison and the calls reached by name through
 * the class. Range failures are recognised by throwsOutsideBounds, and by name they throw the
 * IoError value OutsideBounds.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "IoTestSupport.hpp"
#include "runtime/core/Class.hpp"
#include "runtime/core/Containers.hpp"
#include "runtime/io/Bytes.hpp"
#include "runtime/io/BytesBuffer.hpp"

using namespace rt;
using iotest::throwsOutsideBounds;

namespace {

TEST(Bytes, TypedAccessIsLittleEndianAndRoundTrips) {
    auto b = Bytes::alloc(8);
    // The low byte is stored first, so 0x01020304 appears in hex as 04 03 02 01.
    b->setInt32(0, 0x01020304);
    EXPECT_EQ(b->toHex(), "0403020100000000");
    EXPECT_EQ(b->getInt32(0), 0x01020304);
    b->setInt32(4, -2);
    EXPECT_EQ(b->getInt32(4), -2);
    // -2 as an int32 is 0xFFFFFFFE, and its low two bytes sit at positions 4 and 5, so 16 bits
    // read there give 0xFFFE.
    EXPECT_EQ(b->getUInt16(4), 0xFFFE);

    b->setUInt16(0, 0x1234);
    EXPECT_EQ(b->get(0), 0x34);
    EXPECT_EQ(b->get(1), 0x12);
    b->setUInt16(0, 0x12345);  // kept to 16 bits
    EXPECT_EQ(b->getUInt16(0), 0x2345);

    b->setInt64(0, int64_t(-1234567890123456789LL));
    EXPECT_EQ(b->getInt64(0), -1234567890123456789LL);
    b->setDouble(0, -0.1);
    EXPECT_EQ(b->getDouble(0), -0.1);
    b->setFloat(0, 1.5);
    EXPECT_EQ(b->getFloat(0), 1.5);
    // 1.5 as a 32-bit IEEE float has the bit pattern 0x3FC00000, so reading the same four bytes as
    // an int shows setFloat stores single precision.
    EXPECT_EQ(b->getInt32(0), 0x3FC00000);
    b->setFloat(0, 0.1);
    // 0.1 is not exact in single precision, so only closeness as a float is checked.
    EXPECT_FLOAT_EQ(float(b->getFloat(0)), 0.1f);

    b->set(7, 0x1FF);  // one byte
    EXPECT_EQ(b->get(7), 0xFF);
}

TEST(Bytes, EveryAccessOutsideTheBufferThrowsOutsideBounds) {
    auto b = Bytes::alloc(4);
    auto other = Bytes::alloc(4);
    const std::vector<std::pair<const char*, std::function<void()>>> cases = {
        {"get past end", [&] { b->get(4); }},
        {"get negative", [&] { b->get(-1); }},
        {"set past end", [&] { b->set(4, 0); }},
        {"uint16 straddling end", [&] { b->getUInt16(3); }},
        {"int32 straddling end", [&] { b->setInt32(1, 0); }},
        {"int64 longer than buffer", [&] { b->getInt64(0); }},
        {"double longer than buffer", [&] { b->setDouble(0, 1); }},
        {"float negative", [&] { b->getFloat(-1); }},
        {"sub too long", [&] { b->sub(2, 3); }},
        {"sub negative length", [&] { b->sub(0, -1); }},
        {"getString past end", [&] { b->getString(1, 4); }},
        {"fill past end", [&] { b->fill(3, 2, 0); }},
        {"blit into too little room", [&] { b->blit(2, *other, 0, 3); }},
        {"blit from too little source", [&] { b->blit(0, *other, 2, 3); }},
        {"blit negative source", [&] { b->blit(0, *other, -1, 1); }},
        {"alloc negative", [&] { Bytes::alloc(-1); }},
        {"huge position", [&] { b->getInt32(0x7FFFFFFE); }},
    };
    // 0x7FFFFFFE plus four bytes passes the largest 32-bit int, so this case shows the range check
    // does not wrap around.
    for (const auto& [name, fn] : cases) EXPECT_TRUE(throwsOutsideBounds(fn)) << name;
    EXPECT_EQ(b->toHex(), "00000000");  // nothing was written on the way
}

TEST(Bytes, BlitWithinOneBufferHandlesOverlapBothWays) {
    auto forward = Bytes::ofString("abcdefgh");
    // Bytes 0 to 4, 'abcde', land at 2 to 6, giving 'ab' + 'abcde' + 'h'. The source must be read
    // before it is overwritten.
    forward->blit(2, *forward, 0, 5);
    EXPECT_EQ(forward->toString(), "ababcdeh");
    auto backward = Bytes::ofString("abcdefgh");
    // 'cdefg' from positions 2 to 6 lands at 0 to 4, leaving 'fgh' unchanged at the end.
    backward->blit(0, *backward, 2, 5);
    EXPECT_EQ(backward->toString(), "cdefgfgh");
    backward->blit(8, *backward, 0, 0);  // empty range at the very end is fine
}

TEST(Bytes, TextHexAndData) {
    // The String is built with an explicit length of 3, so its NUL byte is kept and each
    // conversion must carry it.
    auto b = Bytes::ofString(String("a\0b", 3));
    EXPECT_EQ(b->length(), 3);
    EXPECT_EQ(b->toString(), String("a\0b", 3));
    EXPECT_EQ(b->getString(1, 2), String("\0b", 2));
    EXPECT_EQ(b->toHex(), "610062");
    // ofHex accepts either case and toHex writes lower case. An odd length and non-hex digits are
    // both errors.
    EXPECT_EQ(Bytes::ofHex("00fFa0")->toHex(), "00ffa0");
    EXPECT_NE(iotest::errorText([] { Bytes::ofHex("abc"); }), "");
    EXPECT_NE(iotest::errorText([] { Bytes::ofHex("zz"); }), "");

    // Array items are kept to their low byte, so 255 gives ff and 256 gives 00. A plain number is
    // neither array nor text and fails.
    EXPECT_EQ(Bytes::ofData(Dynamic(makeArray({1, 255, 256})))->toHex(), "01ff00");
    EXPECT_EQ(Bytes::ofData(Dynamic(String("hi")))->toString(), "hi");
    EXPECT_NE(iotest::errorText([] { Bytes::ofData(Dynamic(3)); }), "");

    auto sub = b->sub(1, 2);
    sub->set(0, 'X');
    EXPECT_EQ(b->get(1), 0);  // sub is a copy
    auto filled = Bytes::alloc(4);
    filled->fill(1, 2, 0x41);
    EXPECT_EQ(filled->toHex(), "00414100");
}

TEST(Bytes, CompareOrdersByBytesThenLength) {
    struct Case {
        const char* a;
        const char* b;
        int sign;
    };
    // The first differing byte decides before length, so 'b' follows 'abc'. A prefix comes first,
    // and bytes compare unsigned, so 0xff follows 0x01.
    const Case cases[] = {{"abc", "abc", 0}, {"abc", "abd", -1}, {"b", "abc", 1},
                          {"ab", "abc", -1}, {"", "", 0},        {"\xff", "\x01", 1}};
    for (const auto& c : cases) {
        int r = Bytes::ofString(c.a)->compare(*Bytes::ofString(c.b));
        // Only the sign of compare is checked, not its size.
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
    }
}

TEST(BytesBuffer, CollectsPiecesLittleEndian) {
    BytesBuffer buf;
    buf.addByte(1);
    buf.addInt32(0x02030405);
    buf.addString("z");
    buf.addBytes(*Bytes::ofString("hello"), 1, 2);
    buf.addDouble(1.0);
    // The hex reads in groups: 01 from addByte, 05040302 the int32, 7a the 'z', 656c the two bytes
    // of 'hello' from offset 1, and 1.0 as a little-endian double.
    auto b = buf.getBytes();
    EXPECT_EQ(b->toHex(),
              "0105040302"
              "7a"
              "656c"
              "000000000000f03f");
    buf.addByte(9);  // still usable after getBytes
    EXPECT_EQ(buf.length(), b->length() + 1);
    // Offset 1 with length 2 runs past the end of the two-byte source.
    EXPECT_TRUE(throwsOutsideBounds([&] { buf.addBytes(*Bytes::ofString("ab"), 1, 2); }));
}

TEST(Bytes, MembersAreReachableByName) {
    Class* cls = Class::resolve("Bytes");
    ASSERT_NE(cls, nullptr);
    Dynamic b = callMethod(Dynamic(cls), "alloc", std::vector<Dynamic>{8});
    callMethod(b, "setInt32", std::vector<Dynamic>{0, 7});
    callMethod(b, "setDouble", std::vector<Dynamic>{0, 2.5});
    EXPECT_EQ(callMethod(b, "getDouble", std::vector<Dynamic>{0}).asFloat(), 2.5);
    EXPECT_EQ(getField(b, "length").asInt(), 8);
    Dynamic copy = callMethod(Dynamic(cls), "ofString", std::vector<Dynamic>{"xyz"});
    callMethod(b, "blit", std::vector<Dynamic>{0, copy, 0, 3});
    EXPECT_EQ(callMethod(b, "getString", std::vector<Dynamic>{0, 3}).asString(), "xyz");

    // A missing buffer argument is an error, not a crash; the error values are the enumeration.
    EXPECT_NE(iotest::errorText([&] { callMethod(b, "blit", std::vector<Dynamic>{0, Dynamic(), 0, 1}); }), "");
    // A read at 99 in an 8-byte buffer throws the enum value itself, not a text.
    Dynamic err = iotest::thrownBy([&] { callMethod(b, "get", std::vector<Dynamic>{99}); });
    ASSERT_NE(err.as<EnumValue>(), nullptr);
    EXPECT_EQ(err.as<EnumValue>()->enumClass()->name(), "IoError");
    EXPECT_EQ(toString(err), "OutsideBounds");
    // Each name passes if found either as an instance member or as a static.
    for (const char* name : {"ofData", "ofHex", "compare", "fill", "sub", "toHex", "toString", "getUInt16", "setUInt16",
                             "getInt64", "setInt64", "getFloat", "setFloat", "set", "get"})
        EXPECT_TRUE(cls->findMember(name) || cls->findStatic(name)) << name;
}

}  // namespace
