/*
 * Tests the Input and Output base streams through BytesInput and BytesOutput. Two small subclasses
 * each override a single method, so the block reads and writes that the base builds on top of them
 * get checked too. Reads past the end throw the Eof value, while out-of-range numbers and bad
 * bounds throw io errors of a named kind. iotest::thrownBy catches each thrown value for the
 * checks. The last tests reach the same classes by name with optional arguments left out, and
 * check how a custom error prints.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "IoTestSupport.hpp"
#include "runtime/core/Class.hpp"
#include "runtime/io/BytesInput.hpp"
#include "runtime/io/BytesOutput.hpp"

using namespace rt;
using iotest::throwsEof;

namespace {

// Wraps the bytes of the text in a BytesInput that reads them from the start.
Ref<BytesInput> inputOf(std::string_view text) { return make<BytesInput>(Bytes::ofString(String(text))); }

// An input that only knows readByte, to exercise the block reads built on it.
class ByteByByte : public Input {
public:
    explicit ByteByByte(std::string text) : text_(std::move(text)) {}
    int readByte() override {
        // Past the last byte it throws Eof, which is what the base class's block reads rely on to
        // stop.
        if (pos_ >= text_.size()) io::throwEof();
        // The cast yields bytes above 127 as 128 to 255 rather than as negative values.
        return uint8_t(text_[pos_++]);
    }

private:
    std::string text_;
    size_t pos_ = 0;
};

// An output that never takes anything, as a full non-blocking socket would.
class Stuck : public Output {
public:
    // Always reports zero bytes taken, so a write loop on it never makes progress.
    int writeBytes(const Bytes&, int, int) override { return 0; }
};

TEST(Input, EndOfInputThrowsEof) {
    auto in = inputOf("ab");
    EXPECT_EQ(in->readByte(), 'a');
    EXPECT_EQ(in->readByte(), 'b');
    Dynamic eof = iotest::thrownBy([&] { in->readByte(); });
    EXPECT_TRUE(io::isEof(eof));
    EXPECT_EQ(toString(eof), "Eof");

    auto buf = Bytes::alloc(4);
    // Both bytes have been read, so a block read at the end throws.
    EXPECT_TRUE(throwsEof([&] { in->readBytes(*buf, 0, 4); }));
    EXPECT_EQ(in->readBytes(*buf, 0, 0), 0);  // asking for nothing is not the end
    // Three bytes against the four asked for is not enough for readFullBytes, which throws Eof
    // rather than return the part.
    EXPECT_TRUE(throwsEof([&] { inputOf("abc")->readFullBytes(*buf, 0, 4); }));
    EXPECT_TRUE(throwsEof([&] { inputOf("abc")->readUntil(';'); }));
    EXPECT_TRUE(throwsEof([&] { inputOf("x")->readInt32(); }));
    EXPECT_TRUE(throwsEof([&] { inputOf("")->readLine(); }));
}

// A length read from the data may be far more than the data: the read ends at Eof without
// taking that much room first, and a true long length still reads whole.
TEST(Input, ReadOfALongLengthGrowsWithTheData) {
    // "four" holds 4 bytes against a length of INT32_MAX; the read must end at Eof without first
    // taking room for about 2 GB.
    EXPECT_TRUE(throwsEof([] { inputOf("four")->read(INT32_MAX); }));
    // 3 << 20 is 3 MiB, and the last letter differs so that a cut-off read would show.
    std::string big(3 << 20, 'r');
    big.back() = 'z';
    EXPECT_EQ(inputOf(big)->read(int(big.size()))->toString(), String(big));
    ByteByByte slow(big);
    EXPECT_EQ(slow.read(int(big.size()))->toString(), String(big));
}

TEST(Input, ReadLineSplitsOnLfAndCrLf) {
    auto in = inputOf("one\ntwo\r\n\nlast");
    for (const char* expected : {"one", "two", "", "last"}) EXPECT_EQ(in->readLine(), expected);
    EXPECT_TRUE(throwsEof([&] { in->readLine(); }));
    EXPECT_EQ(inputOf("a\rb\n")->readLine(), "a\rb");  // a lone CR stays
}

TEST(Input, ReadAllAndBlockReadsOverAByteSource) {
    EXPECT_EQ(inputOf("")->readAll()->length(), 0);
    std::string big(40000, 'q');
    big[39999] = 'z';
    // The 1000 passed to readAll does not cap the result: all 40000 bytes come back, and the 'z'
    // at the end shows none were dropped.
    EXPECT_EQ(inputOf(big)->readAll(1000)->toString(), String(big));

    // Built only on readByte: readAll ends at Eof instead of reporting a stall.
    ByteByByte slow("hello world");
    EXPECT_EQ(slow.readAll(4)->toString(), "hello world");
    ByteByByte partial("abc");
    auto buf = Bytes::alloc(8);
    // Asking for 6 bytes where 3 remain gives the 3, written from offset 2; only the next read,
    // with nothing left, throws Eof.
    EXPECT_EQ(partial.readBytes(*buf, 2, 6), 3);
    EXPECT_EQ(buf->getString(2, 3), "abc");
    EXPECT_TRUE(throwsEof([&] { partial.readBytes(*buf, 0, 1); }));

    auto in = inputOf("key=value;rest");
    EXPECT_EQ(in->readUntil('='), "key");
    EXPECT_EQ(in->readString(5), "value");
    EXPECT_EQ(in->read(1)->toString(), ";");
    // Offset 6 plus length 3 is 9, beyond the 8-byte buffer, so the call is refused as out of
    // bounds.
    EXPECT_TRUE(iotest::throwsOutsideBounds([&] { in->readBytes(*buf, 6, 3); }));
}

TEST(Streams, NumbersRoundTripInBothByteOrders) {
    for (bool big : {false, true}) {
        BytesOutput out;
        out.bigEndian = big;
        out.writeInt8(-128);
        out.writeInt16(-2);
        out.writeUInt16(0xBEEF);
        out.writeInt24(-0x800000);
        out.writeUInt24(0xABCDEF);
        out.writeInt32(-123456789);
        out.writeFloat(1.25);
        out.writeDouble(-1e300);
        out.writeString("é");
        auto bytes = out.getBytes();
        // 29 bytes in all: one for the int8, two for each 16-bit value, three for each 24-bit
        // value, four each for the int32 and the float, eight for the double, and two for "é" in
        // UTF-8.
        EXPECT_EQ(bytes->length(), 1 + 2 + 2 + 3 + 3 + 4 + 4 + 8 + 2);

        BytesInput in(bytes);
        in.bigEndian = big;
        EXPECT_EQ(in.readInt8(), -128);
        EXPECT_EQ(in.readInt16(), -2);
        EXPECT_EQ(in.readUInt16(), 0xBEEF);
        EXPECT_EQ(in.readInt24(), -0x800000);
        EXPECT_EQ(in.readUInt24(), 0xABCDEF);
        EXPECT_EQ(in.readInt32(), -123456789);
        // 1.25 is exact in single precision, so the float round trip compares equal.
        EXPECT_EQ(in.readFloat(), 1.25);
        EXPECT_EQ(in.readDouble(), -1e300);
        EXPECT_EQ(in.readString(2), "é");
    }
    BytesOutput order;
    order.writeUInt16(0x0102);
    order.bigEndian = true;
    order.writeUInt16(0x0102);
    // The default order writes 0x0102 as 02 01; once bigEndian is set, the same value goes out as
    // 01 02.
    EXPECT_EQ(order.getBytes()->toHex(), "02010102");
}

TEST(Output, ValuesOutOfRangeThrowOverflowAndWriteNothing) {
    BytesOutput out;
    // Each value is one past the edge of its type's range. For example, 128 is past int8's
    // -128..127, and 0x1000000 is past uint24's 0..0xFFFFFF.
    const std::vector<std::pair<const char*, std::function<void()>>> cases = {
        {"int8 high", [&] { out.writeInt8(128); }},           {"int8 low", [&] { out.writeInt8(-129); }},
        {"int16 high", [&] { out.writeInt16(0x8000); }},      {"uint16 negative", [&] { out.writeUInt16(-1); }},
        {"uint16 high", [&] { out.writeUInt16(0x10000); }},   {"int24 high", [&] { out.writeInt24(0x800000); }},
        {"uint24 high", [&] { out.writeUInt24(0x1000000); }},
    };
    for (const auto& [name, fn] : cases)
        EXPECT_TRUE(io::isError(iotest::thrownBy(fn), io::ErrorKind::Overflow)) << name;
    // None of the failed writes left a byte behind.
    EXPECT_EQ(out.length(), 0);
}

TEST(Output, AStreamThatTakesNothingIsBlockedNotAHang) {
    Stuck stuck;
    // A stream that takes nothing makes the write throw Blocked instead of retrying without end.
    EXPECT_TRUE(io::isError(iotest::thrownBy([&] { stuck.writeString("x"); }), io::ErrorKind::Blocked));
}

TEST(Output, WriteInputCopiesTheRest) {
    auto in = inputOf("0123456789");
    in->readByte();
    BytesOutput out;
    // The first byte was already read, so the copy starts at '1' and takes all that is left; the 3
    // does not limit it to three bytes.
    out.writeInput(*in, 3);
    EXPECT_EQ(out.getBytes()->toString(), "123456789");
    out.writeFullBytes(*Bytes::ofString("abcdef"), 2, 3);
    EXPECT_EQ(out.getBytes()->toString(), "123456789cde");
    // Offset 1 with length 2 runs past the end of the two-byte source.
    EXPECT_TRUE(iotest::throwsOutsideBounds([&] { out.writeBytes(*Bytes::ofString("ab"), 1, 2); }));
}

TEST(BytesInput, RangePositionAndLength) {
    auto bytes = Bytes::ofString("0123456789");
    // The input sees bytes 2 to 6 of the source, "23456"; its length and position count within
    // that range.
    BytesInput in(bytes, 2, 5);
    EXPECT_EQ(in.length(), 5);
    EXPECT_EQ(in.readString(2), "23");
    EXPECT_EQ(in.position(), 2);
    in.setPosition(4);
    // Position 4 in the range is the source's '6', the last byte of the range.
    EXPECT_EQ(in.readAll()->toString(), "6");
    in.setPosition(100);  // clamped to the end
    EXPECT_TRUE(throwsEof([&] { in.readByte(); }));
    in.setPosition(0);
    EXPECT_EQ(in.readByte(), '2');

    // 8 + 5 is 13, past the 10 source bytes; a negative start is refused as well.
    EXPECT_TRUE(iotest::throwsOutsideBounds([&] { BytesInput(bytes, 8, 5); }));
    EXPECT_TRUE(iotest::throwsOutsideBounds([&] { BytesInput(bytes, -1); }));
    EXPECT_NE(iotest::errorText([] { BytesInput(nullptr); }), "");
}

TEST(Streams, ReachableByNameWithOptionalArguments) {
    Class* inputClass = Class::resolve("BytesInput");
    Class* outputClass = Class::resolve("BytesOutput");
    ASSERT_TRUE(inputClass && outputClass);
    Dynamic bytes = Dynamic(Bytes::ofString("abcdef"));
    const Dynamic whole[] = {bytes};
    Dynamic in = inputClass->construct(whole);
    EXPECT_EQ(getField(in, "length").asInt(), 6);
    // Null as the length means up to the end of the bytes, so this input starts at 'b' and runs to
    // 'f'.
    const Dynamic range[] = {bytes, 1, Dynamic()};
    Dynamic tail = inputClass->construct(range);
    EXPECT_EQ(callMethod(tail, "readAll", {}).asString(), "bcdef");
    setField(in, "position", 3);
    EXPECT_EQ(callMethod(in, "readLine", {}).asString(), "def");

    // Nil bytes fail with an error rather than crash.
    const Dynamic none[] = {Dynamic(), 0, 0};
    EXPECT_NE(iotest::errorText([&] { inputClass->construct(none); }), "");

    Dynamic out = outputClass->construct({});
    setField(out, "bigEndian", true);
    callMethod(out, "writeInt32", std::vector<Dynamic>{1});
    // tail was already read to its end, so writeInput adds nothing and the output holds only the
    // big-endian 1.
    callMethod(out, "writeInput", std::vector<Dynamic>{tail, Dynamic()});
    EXPECT_EQ(toString(callMethod(callMethod(out, "getBytes", {}), "toHex", {})), "00000001");
    // A number given where an input is expected throws instead of crashing.
    EXPECT_NE(iotest::errorText([&] { callMethod(out, "writeInput", std::vector<Dynamic>{Dynamic(3)}); }), "");

    for (const char* name : {"readByte", "readBytes", "readFullBytes", "readAll", "readLine", "readString", "readUntil",
                             "readInt8", "readInt16", "readInt24", "readInt32", "readUInt16", "readUInt24", "readFloat",
                             "readDouble", "close", "bigEndian", "position"})
        EXPECT_NE(inputClass->findMember(name), nullptr) << name;
    for (const char* name : {"writeByte", "writeBytes", "writeFullBytes", "writeInput", "writeString", "writeInt8",
                             "writeInt16", "writeInt24", "writeInt32", "writeUInt16", "writeUInt24", "writeFloat",
                             "writeDouble", "flush", "close", "prepare", "bigEndian", "getBytes"})
        EXPECT_NE(outputClass->findMember(name), nullptr) << name;
}

TEST(IoError, CustomCarriesItsValue) {
    // The custom error keeps the value it was given and prints it inside Custom(...); it matches
    // neither another kind nor Eof.
    Dynamic e = iotest::thrownBy([] { io::throwCustom(Dynamic(String("disk full"))); });
    EXPECT_TRUE(io::isError(e, io::ErrorKind::Custom));
    EXPECT_EQ(toString(e), "Custom(disk full)");
    EXPECT_FALSE(io::isError(e, io::ErrorKind::Blocked));
    EXPECT_FALSE(io::isEof(e));
}

}  // namespace
