/*
 * Checks CRC-32 on the check string "123456789" and on empty input, both through the registered
 * class and directly. A running value fed one byte and then two ranges must match the one-shot
 * result. A range outside the buffer must throw and leave the running value untouched.
 */
#include <gtest/gtest.h>

#include "CodecTestSupport.hpp"
#include "runtime/codec/Crc32.hpp"

using namespace rt;

namespace {

TEST(Crc32, CheckValueAndEmptyInput) {
    EXPECT_EQ(uint32_t(callStatic("Crc32", "make", bytesOf("123456789")).asInt()), 0xCBF43926u);
    EXPECT_EQ(Crc32::make(bytesOf("")), 0);
    // The value is the runtime's signed Int.
    EXPECT_LT(Crc32::make(bytesOf("123456789")), 0);
}

TEST(Crc32, RunningValueMatchesOneShot) {
    auto data = bytesOf("The quick brown fox jumps over the lazy dog");
    Crc32 running;
    running.byte('T');
    // 'T', then 10 bytes from offset 1, then the rest from offset 11, cover each byte exactly
    // once.
    running.update(data, 1, 10);
    running.update(data, 11, data->length() - 11);
    EXPECT_EQ(running.get(), Crc32::make(data));
    EXPECT_EQ(uint32_t(running.get()), 0x414FA339u);
}

TEST(Crc32, RangeOutsideTheBufferIsOutsideBounds) {
    Crc32 running;
    auto data = bytesOf("abc");
    EXPECT_EQ(thrownText([&] { running.update(data, 2, 2); }), "OutsideBounds");
    EXPECT_EQ(thrownText([&] { running.update(data, -1, 1); }), "OutsideBounds");
    // Both failed updates leave the value at 0, the same value as for empty input.
    EXPECT_EQ(running.get(), 0);
}

}  // namespace
