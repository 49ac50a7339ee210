/*
 * Tests Base64 through the registered "Base64" class, called by name the way scripts call it, and
 * through the free functions base64Encode and base64Decode. It also tests BaseCode, which encodes
 * with any alphabet whose length is a power of two. A table of plain texts, each with its padded
 * and unpadded encoding, drives the encode and decode checks. Random buffers cover each tail
 * length. Malformed text and a missing argument must raise fixed messages.
 */
#include <gtest/gtest.h>

#include "CodecTestSupport.hpp"
#include "runtime/codec/Base64.hpp"
#include "runtime/codec/BaseCode.hpp"
#include "runtime/codec/SecureRandom.hpp"

using namespace rt;

namespace {

// One plain text with its encoding written with "=" fill (padded) and without it (bare).
struct Case {
    std::string plain;
    const char* padded;
    const char* bare;
};

// RFC 4648 section 10, and bytes that use "+" and "/".
const Case kCases[] = {
    {"", "", ""},
    {"f", "Zg==", "Zg"},
    {"fo", "Zm8=", "Zm8"},
    {"foo", "Zm9v", "Zm9v"},
    {"foob", "Zm9vYg==", "Zm9vYg"},
    {"fooba", "Zm9vYmE=", "Zm9vYmE"},
    {"foobar", "Zm9vYmFy", "Zm9vYmFy"},
    {std::string("\xfb\xff\x00", 3), "+/8A", "+/8A"},
};

TEST(Base64, EncodesWithAndWithoutFillAndDecodesBothForms) {
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.padded);
        EXPECT_EQ(callStatic("Base64", "encode", bytesOf(c.plain)).asString(), c.padded);
        // A second argument of false makes encode leave off the trailing "=" characters.
        EXPECT_EQ(callStatic("Base64", "encode", bytesOf(c.plain), false).asString(), c.bare);
        // decode must accept both forms of the same text and give back the same bytes.
        for (const char* text : {c.padded, c.bare}) {
            Dynamic decoded = callStatic("Base64", "decode", String(text));
            ASSERT_NE(decoded.as<Bytes>(), nullptr);
            EXPECT_EQ(textOf(*decoded.as<Bytes>()), c.plain);
        }
    }
}

TEST(Base64, RoundTripsRandomBuffersOfEveryTailLength) {
    // Taken mod 3, the lengths leave remainders 1, 2, 0, 1, 2 and 1, so each way a last group can
    // be partial is hit, with and without fill.
    for (size_t n : {1u, 2u, 3u, 100u, 1001u, 4096u}) {
        const auto data = secureRandomBytes(n);
        for (bool fill : {true, false})
            EXPECT_EQ(base64Decode(base64Encode(data, fill).view()), data) << n << " bytes, fill " << fill;
    }
}

TEST(Base64, BadTextIsAnError) {
    // A character outside the alphabet, "=" inside the text, one lone character, a length of 5,
    // too much fill and a trailing newline all give the same message.
    for (const char* text : {"Zm9v!", "Zm=9v", "Z", "Zm9vY", "Zg===", "Zm9v\n"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(thrownText([&] { base64Decode(text); }), "BaseCode : invalid encoded char");
    }
    EXPECT_EQ(thrownText([] { callStatic("Base64", "encode", Dynamic()); }), "Base64.encode: Bytes expected");
}

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// With a 64-character alphabet each character carries 6 bits. So 10 bytes, 80 bits, round up to 14
// characters, and 9 bytes, 72 bits, give exactly 12.
TEST(BaseCode, Base64AlphabetWritesNoFillCharacters) {
    BaseCode code(kAlphabet);
    for (const auto& c : kCases) EXPECT_EQ(code.encodeString(String(c.plain)), c.bare);
    // The tail lengths of a compressed drawing: 10 bytes give 14 characters, 9 give 12.
    EXPECT_EQ(code.encodeString(String(std::string(10, 'x'))).length(), 14u);
    EXPECT_EQ(code.encodeString(String(std::string(9, 'x'))).length(), 12u);
    const auto data = secureRandomBytes(257);
    EXPECT_EQ(code.decode(code.encode(data)), data);
    // "=" is not in this alphabet, so BaseCode rejects it as an ordinary bad character.
    EXPECT_EQ(thrownText([&] { code.decodeString("Zm9v="); }), "BaseCode : invalid encoded char");
}

TEST(BaseCode, OtherPowersOfTwoAndBadAlphabets) {
    // A two-character alphabet carries one bit per character, so 0xA5 is written as its eight
    // bits. A 16-character alphabet carries four bits, so "ff" decodes to one 0xff byte.
    EXPECT_EQ(callStatic("BaseCode", "encode", String("\xA5"), String("01")).asString(), "10100101");
    EXPECT_EQ(callStatic("BaseCode", "decode", String("ff"), String("0123456789abcdef")).asString(), "\xff");
    // Lengths 0, 1, 3 and 10 are all rejected, so a one-character alphabet is refused too.
    for (const char* base : {"", "a", "abc", "0123456789"})
        EXPECT_EQ(thrownText([&] { BaseCode{std::string_view(base)}; }),
                  "BaseCode : base length must be a power of two.")
            << base;
}

}  // namespace
