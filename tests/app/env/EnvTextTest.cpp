/*
 * Exercises the static helpers of Env: character-based UTF-8 text functions, six-decimal rounding,
 * the log line format, millimetre and pixel conversion, bitmap creation and disposal, asset paths,
 * array emptying, setup and line reading from a byte input. Env keeps static state (UNIT_TESTING,
 * SCALE, the installed trace function) that tests change and then put back, so later tests see the
 * defaults.
 */
#include <gtest/gtest.h>

#include "app/Env.hpp"
#include "kit/display/Bitmap.hpp"
#include "kit/display/BitmapData.hpp"
#include "kit/filesystem/File.hpp"
#include "kit/system/Capabilities.hpp"
#include "runtime/core/Class.hpp"
#include "runtime/core/Trace.hpp"
#include "runtime/io/BytesInput.hpp"
#include "support/ThrownText.hpp"

using kestrin::Env;
using rt::String;

namespace {

const String kPounds("\xC2\xA3\xC2\xA3\xC2\xA3");  // three two-byte characters

TEST(EnvText, CharacterCountsPositionsAndCuts) {
    // uLength counts characters while length() counts bytes: three characters against six bytes.
    EXPECT_EQ(Env::uLength(kPounds), 3);
    EXPECT_EQ(kPounds.length(), 6u);
    // Positions are in characters: start 1 skips the first two-byte character and, with no length,
    // takes the rest.
    EXPECT_EQ(Env::uSubstr(kPounds, 1), "\xC2\xA3\xC2\xA3");
    // Start 1 skips "a", and length 2 takes the three-byte character and "b", five bytes in all.
    EXPECT_EQ(Env::uSubstr(String("a\xE2\x82\xAC"
                                  "bc"),
                           1, 2),
              "\xE2\x82\xAC"
              "b");
    // A zero or negative length gives an empty string rather than throwing.
    EXPECT_EQ(Env::uSubstr(kPounds, 0, 0), "");
    EXPECT_EQ(Env::uSubstr(kPounds, 0, -1), "");
    // A start equal to the character count is past the end and gives an empty string.
    EXPECT_EQ(Env::uSubstr(kPounds, 3), "");
    // A negative start is treated as 0 here: -2 on "abc" with length 1 gives "a", not the "b" that
    // counting from the end would give.
    EXPECT_EQ(Env::uSubstr(String("abc"), -2, 1), "a");
    EXPECT_EQ(Env::uCharCodeAt(String("\xE2\x82\xAC"), 0), 8364);
    // Index 1 is a character position past the only character, so it gives 0 rather than decoding
    // the sequence's second byte.
    EXPECT_EQ(Env::uCharCodeAt(String("\xE2\x82\xAC"), 1), 0);
    EXPECT_EQ(Env::uCharCodeAt(String(""), 0), 0);
    // A negative index also falls back to the first character, here a four-byte sequence decoded
    // to 0x1F600.
    EXPECT_EQ(Env::uCharCodeAt(String("\xF0\x9F\x98\x80"
                                      "x"),
                               -5),
              0x1F600);
    EXPECT_EQ(Env::uIndexOf(kPounds + "x", String("y")), -1);
    // The result is a character index: "x" follows three two-byte characters, so it is 3, not byte
    // offset 6.
    EXPECT_EQ(Env::uIndexOf(kPounds + "x", String("x")), 3);
    // "b" sits at byte offset 5 but at character index 3, after two two-byte characters and "a".
    EXPECT_EQ(Env::uIndexOf(String("\xC2\xA3\xC2\xA3"
                                   "ab"),
                            String("b")),
              3);
    // fromCharCode is the inverse of uCharCodeAt, encoding 8364 back into the same three bytes.
    EXPECT_EQ(Env::fromCharCode(8364), "\xE2\x82\xAC");
}

// The string ends with the lead byte of a three-byte sequence whose continuation bytes are
// missing.
TEST(EnvText, ASequenceCutShortIsInvalid) {
    const String cut("ab\xE2");
    EXPECT_EQ(thrownText([&] { Env::uLength(cut); }), "Invalid UTF8");
    EXPECT_EQ(thrownText([&] { Env::uSubstr(cut, 0, 5); }), "Invalid UTF8");
    EXPECT_EQ(thrownText([&] { Env::uCharCodeAt(cut, 2); }), "Invalid UTF8");
    // Byte offset 3 falls on the second byte of the second two-byte character, which is not a
    // character start.
    EXPECT_EQ(thrownText([&] { Env::indexOfToUIndexOf(kPounds, 3); }), "Invalid UTF8");
    // Validity is checked only as far as the walk reaches: two characters stop before the broken
    // sequence, so no error is thrown.
    EXPECT_EQ(Env::uSubstr(cut, 0, 2), "ab");
}

// 3000.5 scaled by a million is about 3.0e9, more than a signed 32-bit integer holds, and 1e12 +
// 0.25 scales to about 1e18, so these cases show that the fraction survives for large values.
TEST(EnvText, RoundKeepsSixDecimalsWithoutWrapping) {
    const struct {
        double x, rounded;
    } cases[] = {
        {0.1234565, 0.123457}, {-0.0000004, 0},        {2.5, 2.5},
        {3000.5, 3000.5},      {-3000.0000004, -3000}, {1e12 + 0.25, 1e12 + 0.25},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(Env::round(c.x), c.rounded) << c.x;
}

// A log line reads "Class->method[line] value"; a null position prints null for both names and 0
// for the line.
TEST(EnvText, LogFormatsThePositionAndIsSilencedInUnitTests) {
    rt::PosInfos pos{"File.hx", 7, "Cls", "meth"};
    testing::internal::CaptureStdout();
    Env::log(rt::Dynamic(5), &pos);
    Env::log(rt::Dynamic("x"), nullptr);
    Env::UNIT_TESTING = true;
    Env::log(rt::Dynamic(6), &pos);
    // The flag is static, so it is reset here; otherwise every later log call in the process would
    // print nothing.
    Env::UNIT_TESTING = false;
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Cls->meth[7] 5\nnull->null[0] x\n");
}

TEST(EnvDisplay, MillimetresBitmapsPathsAndTime) {
    const double dpi = nme::Capabilities::screenDPI();
    // 25.4 mm is one inch, so at SCALE 1 it maps to exactly the screen DPI.
    EXPECT_DOUBLE_EQ(Env::mmToPixels(25.4), dpi);
    Env::SCALE = 2.5;
    // Under a non-default SCALE the round trip still returns 25.4, so both conversions apply the
    // scale the same way.
    EXPECT_DOUBLE_EQ(Env::pixelsToMm(Env::mmToPixels(25.4)), 25.4);
    Env::SCALE = 1.0;

    EXPECT_FALSE(Env::createBitmapData(3, 2, false).as<nme::BitmapData>()->get_transparent());
    // Without the third argument the data is transparent and starts with every pixel 0.
    rt::Dynamic data = Env::createBitmapData(3, 2);
    auto* bitmapData = data.as<nme::BitmapData>();
    ASSERT_NE(bitmapData, nullptr);
    EXPECT_EQ(bitmapData->get_width(), 3);
    EXPECT_TRUE(bitmapData->get_transparent());
    EXPECT_EQ(bitmapData->getPixel32(1, 1), 0u);
    auto bitmap = rt::make<nme::Bitmap>(rt::Ref<nme::BitmapData>(bitmapData));
    // Disposing a bitmap disposes its data and detaches it, leaving the bitmap with a null
    // bitmapData.
    Env::disposeBitmap(rt::Dynamic(bitmap));
    EXPECT_TRUE(bitmapData->disposed());
    EXPECT_EQ(bitmap->get_bitmapData(), nullptr);
    // Empty dynamics are accepted by both dispose calls without throwing.
    Env::disposeBitmap(rt::Dynamic());
    Env::disposeBitmapData(rt::Dynamic());

    EXPECT_EQ(Env::getPathToAssetFile(String("a.png")),
              nme::File::applicationDirectory()->get_nativePath() + "/Contents/Resources/assets/a.png");
    const double before = Env::getCurrentTimeStamp();
    EXPECT_GE(Env::getCurrentTimeStamp(), before);

    auto a = rt::makeArray({rt::Dynamic(1), rt::Dynamic(2)});
    Env::emptyArrayInt(a);
    EXPECT_EQ(a->length(), 0u);
    Env::emptyArrayFloat(nullptr);
    // Env is found by name through reflection, and its static font field reads as "_sans" before
    // setup changes anything.
    rt::Class* env = rt::Class::resolve("Env");
    ASSERT_NE(env, nullptr);
    EXPECT_EQ(rt::toString(rt::getField(rt::Dynamic(env), String("defaultSystemFontName"))), "_sans");
}

// The fonts are not among the packaged assets: their settings stay as they were, the rest is done.
TEST(EnvDisplay, SetupInstallsTheLogAndKeepsFontsItCannotLoad) {
    // setTrace returns the previous function, so swapping in an empty one and putting it straight
    // back reads the current trace without changing it.
    const rt::TraceFunction before = rt::setTrace(rt::TraceFunction());
    rt::setTrace(before);
    testing::internal::CaptureStdout();
    Env::setup();
    rt::trace(rt::Dynamic(String("traced")), nullptr);
    const std::string out = testing::internal::GetCapturedStdout();
    // The trace installed by setup is replaced with the original so later tests are not routed
    // through it.
    rt::setTrace(before);
    // Only the traced line is searched for, so any other output captured while setup ran does not
    // fail the check.
    EXPECT_NE(out.find("null->null[0] traced\n"), std::string::npos) << out;
    EXPECT_EQ(Env::defaultSystemFontName, "_sans");
    EXPECT_EQ(Env::defaultSystemBoldFontName, "_sans");
}

// One input and the strings that successive readUtf8Line calls must return.
struct LineCase {
    const char* what;
    std::string bytes;
    std::vector<std::string> lines;  // the calls' results, in order
};

// After each case's expected lines, one more read must return "", showing exhausted input yields
// an empty line. An empty CR LF line comes back as "", while an empty LF-only line is skipped.
// Only the full three-byte mark is dropped, so lines beginning with lead bytes that share its
// first byte are kept whole.
TEST(EnvReadUtf8Line, LineEndsMarksAndLeadBytes) {
    const LineCase cases[] = {
        {"CR LF lines and an empty one", "a\r\n\r\nb\r\n", {"a", "", "b", ""}},
        {"an empty LF line is skipped", "a\n\nb\n", {"a", "b", ""}},
        {"byte-order mark at any line start", "\xEF\xBB\xBFone\n\xEF\xBB\xBFtwo", {"one", "two"}},
        {"a line starting with U+F000", "\xEF\x80\x80x\n", {"\xEF\x80\x80x"}},
        {"a line starting with U+FEC0", "\xEF\xBB\x80y\n", {"\xEF\xBB\x80y"}},
        {"CR kept at the end of input", "abc\r", {"abc\r"}},
        {"input ending inside the mark", "\xEF\xBB", {"\xEF\xBB"}},
    };
    for (const auto& c : cases) {
        auto input = rt::make<rt::BytesInput>(rt::make<rt::Bytes>(c.bytes.data(), c.bytes.size()));
        for (const auto& expected : c.lines) EXPECT_EQ(Env::readUtf8Line(*input).str(), expected) << c.what;
        EXPECT_EQ(Env::readUtf8Line(*input).str(), "") << c.what;
    }
    // A lead byte followed by "(" is not a valid continuation, so reading throws instead of
    // returning the bytes.
    auto bad = rt::make<rt::BytesInput>(rt::Bytes::ofString(String("\xEF(x\n")));
    EXPECT_EQ(thrownText([&] { Env::readUtf8Line(*bad); }), "This file not utf8 based");
}

}  // namespace
