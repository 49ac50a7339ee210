/*
 * Checks the Std number helpers against tables of texts and expected results. It covers int and
 * float parsing with leading junk, signs, hex and bad input, plus truncation, the text form of
 * values and random ranges.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "runtime/core/Std.hpp"

using namespace rt;

TEST(Std, ParseInt) {
    struct Case {
        String text;
        Dynamic expected;
    };
    // A null Dynamic as the expected value marks text with no number to read. Every other case
    // expects exactly that int.
    const Case cases[] = {
        {"42px", 42},
        {" -7", -7},
        {"\t+5", 5},
        {"0x1F", 31},
        {"0XfF", 255},
        {"0xzz", Dynamic()},
        {"0x", Dynamic()},
        {" 0x10", 16},
        {"+0x10", 16},
        {"abc", Dynamic()},
        {"", Dynamic()},
        {"-", Dynamic()},
        {" ", Dynamic()},
        {String(), Dynamic()},
        {"007", 7},
        {"3.9", 3},
        {"1e3", 1},
        {"4294967297", 1},
        {"2147483648", int(0x80000000u)},
        {"0x100000001", 1},
        {"-0x10", -16},
        {String("12\0"
                "34",
                5),
         12},
    };
    // Overlong numbers are expected kept to 32 bits: 4294967297 is 2^32 + 1, so 1 is expected, and
    // 0x100000001 gives 1 the same way. The five-character text with a NUL at index 2 expects 12,
    // so reading stops at the NUL.
    for (const Case& c : cases) {
        Dynamic got = Std::parseInt(c.text);
        if (c.expected.isNull()) {
            EXPECT_TRUE(got.isNull()) << "'" << c.text.str() << "' gave " << toString(got).str();
        } else {
            EXPECT_TRUE(got.isInt()) << "'" << c.text.str() << "' gave " << toString(got).str();
            EXPECT_EQ(got.asInt(), c.expected.asInt()) << "'" << c.text.str() << "'";
        }
    }
}

TEST(Std, ParseFloat) {
    struct Case {
        String text;
        double expected;
    };
    const double nan = std::nan("");
    const Case cases[] = {
        {"3.5kg", 3.5},
        {"1e3", 1000},
        {"  -2.5e-1x", -0.25},
        {".5", 0.5},
        {"5.", 5},
        {"0x10", 16},
        {"inf", INFINITY},
        {"-Infinity", -INFINITY},
        {"12,5", 12},
        {"x", nan},
        {"", nan},
        {"-", nan},
        {".", nan},
        {"e5", nan},
        {String(), nan},
    };
    for (const Case& c : cases) {
        double got = Std::parseFloat(c.text);
        // A NaN never equals itself, so NaN cases are checked with isnan instead of equality.
        if (std::isnan(c.expected)) EXPECT_TRUE(std::isnan(got)) << c.text.str();
        else EXPECT_EQ(got, c.expected) << c.text.str();
    }
}

TEST(Std, IntTruncatesAndStringGivesTheTextForm) {
    EXPECT_EQ(Std::toInt(3.9), 3);
    EXPECT_EQ(Std::toInt(-3.9), -3);
    EXPECT_EQ(Std::toInt(std::nan("")), 0);
    EXPECT_EQ(Std::string(Dynamic()), "null");
    EXPECT_EQ(Std::string(2.0), "2");
}

TEST(Std, RandomStaysInRange) {
    std::set<int> seen;
    // With 2000 draws every one of the ten values should appear at least once.
    for (int i = 0; i < 2000; ++i) {
        int r = Std::random(10);
        ASSERT_GE(r, 0);
        ASSERT_LT(r, 10);
        seen.insert(r);
    }
    EXPECT_EQ(seen.size(), 10u);
    // A bound of 0, a negative bound and a bound of 1 all answer 0.
    EXPECT_EQ(Std::random(0), 0);
    EXPECT_EQ(Std::random(-5), 0);
    EXPECT_EQ(Std::random(1), 0);
}
