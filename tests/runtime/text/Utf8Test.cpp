/*
 * Tests the Utf8 helpers on byte strings: counting, indexing and cutting by character, validating,
 * comparing by code point, converting to and from Latin-1, building text from code points, and
 * reaching the class by name. Malformed input never throws; each bad byte counts as one character,
 * so lengths and indexes stay defined on any bytes.
 */
#include <gtest/gtest.h>

#include "runtime/core/Class.hpp"
#include "runtime/text/Utf8.hpp"

using namespace rt;

namespace {
// One character of each encoded width (1, 2, 3 and 4 bytes), so the length is 4 while the byte
// count is 10.
const String kMixed("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");  // a é € 😀
}

TEST(Utf8, CountsIndexesAndCutsByCharacters) {
    EXPECT_EQ(Utf8::length(kMixed), 4);
    EXPECT_EQ(Utf8::charCodeAt(kMixed, 2).asInt(), 0x20AC);
    EXPECT_EQ(Utf8::charCodeAt(kMixed, 3).asInt(), 0x1F600);
    // Index 4 is one past the last character; out of range gives null rather than throwing.
    EXPECT_TRUE(Utf8::charCodeAt(kMixed, 4).isNull());
    EXPECT_TRUE(Utf8::charCodeAt(kMixed, -1).isNull());
    EXPECT_EQ(Utf8::sub(kMixed, 1, 2), String("\xC3\xA9\xE2\x82\xAC"));
    // A start of -1 picks the last character, and a length of 5 is clipped to the one character
    // left.
    EXPECT_EQ(Utf8::sub(kMixed, -1, 5), String("\xF0\x9F\x98\x80"));
    EXPECT_EQ(Utf8::sub(kMixed, 9, 1), String(""));
    EXPECT_EQ(Utf8::length(String()), 0);
    EXPECT_TRUE(Utf8::validate(kMixed));
    // As a signed char, 0xC3 is negative and would sort below 'z'. U+00E9 is above 0x7A, so the
    // result is 1.
    EXPECT_EQ(Utf8::compare(String("\xC3\xA9"), String("z")), 1);  // by code point, not by signed byte
    EXPECT_EQ(Utf8::compare(String("a"), String("a")), 0);
}

TEST(Utf8, TreatsEachBadByteAsOneCharacter) {
    struct Case {
        std::string bytes;
        int length;
    };
    const Case cases[] = {
        {"\xFF", 1},  // never a UTF-8 byte
        {"\x80x", 2},  // stray continuation
        {"\xC3", 1},  // cut off at the end
        {"\xE2\x82x", 3},  // cut off before an ASCII byte
        {"\xC0\xAF", 2},  // overlong "/"
        {"\xED\xA0\x80", 3},  // a surrogate
        {"\xF4\x90\x80\x80", 4},  // past U+10FFFF
        {std::string("a\0b", 3), 3},  // NUL is a character like any other
    };
    for (const auto& c : cases) {
        String s(c.bytes);
        EXPECT_EQ(Utf8::length(s), c.length) << c.bytes;
        // Only the "a\0b" case is valid. "\xE2\x82x" is also 3 bytes long, which is why the first
        // byte is checked too.
        EXPECT_EQ(Utf8::validate(s), c.bytes.size() == 3 && c.bytes[0] == 'a') << c.bytes;
        EXPECT_EQ(Utf8::decode(s).length(), size_t(c.length));
    }
    // A bad byte reads as U+FFFD and does not swallow the byte after it.
    EXPECT_EQ(Utf8::charCodeAt(String("\xFFz"), 0).asInt(), 0xFFFD);
    EXPECT_EQ(Utf8::charCodeAt(String("\xFFz"), 1).asInt(), 'z');
    EXPECT_EQ(Utf8::sub(String("\xE2\x82"), 0, 1), String("\xE2"));
}

TEST(Utf8, ConvertsLatin1AndBuildsText) {
    EXPECT_EQ(Utf8::encode(String("caf\xE9")), String("caf\xC3\xA9"));
    // é returns to its single Latin-1 byte; € has no Latin-1 form and becomes '?'.
    EXPECT_EQ(Utf8::decode(String("caf\xC3\xA9\xE2\x82\xAC")), String("caf\xE9?"));
    EXPECT_TRUE(Utf8::encode(String()).isNull());
    Utf8 buf;
    // 0xD800 is a surrogate and 0x110000 is past the last code point, so each is written as U+FFFD
    // (EF BF BD).
    for (int code : {0x41, 0xE9, 0x20AC, 0x1F600, 0xD800, 0x110000}) buf.addChar(code);
    EXPECT_EQ(buf.toString(), String("A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xEF\xBF\xBD\xEF\xBF\xBD"));
    std::vector<int> codes;
    Utf8::iter(kMixed, Dynamic(makeFunction(1, [&](Args a) {
                   codes.push_back(a[0].asInt());
                   return Dynamic();
               })));
    EXPECT_EQ(codes, (std::vector<int>{'a', 0xE9, 0x20AC, 0x1F600}));
}

TEST(Utf8, IsReachableByName) {
    Class* c = Class::resolve("Utf8");
    ASSERT_NE(c, nullptr);
    for (const char* name : {"encode", "decode", "iter", "length", "charCodeAt", "sub", "validate", "compare"})
        EXPECT_TRUE(c->findStatic(name)) << name;
    Dynamic size(8);
    // The buffer is built through the registry with one argument, then driven by method names
    // alone.
    Dynamic buf = c->construct(Args(&size, 1));
    Dynamic code(0xE9);
    callMethod(buf, String("addChar"), Args(&code, 1));
    EXPECT_EQ(callMethod(buf, String("toString"), {}).asString(), String("\xC3\xA9"));
}
