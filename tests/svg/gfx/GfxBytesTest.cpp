/*
 * Checks the recorded byte form of Gfx calls. Each call writes an opcode and its arguments into a
 * byte buffer, and eof closes the stream. iterate reads the buffer back and calls the matching
 * methods of a Gfx target, here a RecordingGfx that logs each call as text. Bad streams throw, but
 * calls replayed before the failure are kept. toString packs the buffer into text, and fromString
 * restores it, optionally up to a size bound.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "kit/errors/Error.hpp"
#include "runtime/codec/Compress.hpp"
#include "runtime/core/Error.hpp"
#include "svg/RecordingGfx.hpp"
#include "svg/gfx/GfxBytes.hpp"

namespace kestrin::svg::gfx {
namespace {

using test::RecordingGfx;

// Compares streams by their raw bytes rather than by what they replay.
std::string hex(const GfxBytes& g) { return g.buffer()->bytes()->toHex().str(); }

// The message of the failure, or "EOF" for the kit's end-of-file error.
std::string failureOf(GfxBytes& g, Gfx& target) {
    // Returns the failure text, or an empty string when iterate finishes; EOF errors with another
    // ID are kept apart so a test cannot pass on them.
    try {
        g.iterate(target);
    } catch (const rt::Thrown& e) {
        if (auto* eof = e.value().as<nme::EOFError>()) return eof->errorID == 2030 ? "EOF" : "other EOF";
        return rt::toString(e.value()).str();
    }
    return "";
}

// Wraps hex bytes as a stream to replay, so tests can feed streams the writer itself would never
// produce.
rt::Ref<GfxBytes> fromHex(const char* h) { return rt::make<GfxBytes>(rt::make<nme::ByteArray>(rt::Bytes::ofHex(h))); }

TEST(GfxBytes, WritesBigEndianSinglesAfterTheOpcode) {
    auto g = rt::make<GfxBytes>();
    g->moveTo(1.5, -2);
    EXPECT_EQ(hex(*g), "1e3fc00000c0000000");
    auto fill = rt::make<GfxBytes>();
    fill->beginFill(0xFF8000, 1);
    EXPECT_EQ(hex(*fill), "0aff80003f800000");
    fill->eof();
    RecordingGfx rec;
    fill->iterate(rec);
    // The recorder prints the colour in decimal: 0xFF8000 is 16744448.
    EXPECT_EQ(rec.calls, std::vector<std::string>{"beginFill(16744448,1)"});
}

TEST(GfxBytes, EveryCallReplaysInOrder) {
    auto g = rt::make<GfxBytes>();
    RecordingGfx direct;
    auto script = [](Gfx& t) {
        t.size(100, 50);
        LineStyle s;
        s.thickness = 2;
        s.color = 0x123456;
        s.capsStyle = caps::SQUARE;
        s.jointStyle = joint::BEVEL;
        s.scaleMode = scaleMode::HORIZONTAL;
        s.pixelHinting = true;
        t.lineStyle(s);
        t.moveTo(0.5, 1);
        t.lineTo(3, 4);
        t.curveTo(1, 2, 3, 4);
        t.endLineStyle();
        t.endFill();
        t.eof();
    };
    script(*g);
    script(direct);
    RecordingGfx replay;
    g->iterate(replay);
    direct.calls.pop_back();  // the opcode 0 ends the replay; it is no call
    EXPECT_EQ(replay.calls, direct.calls);
    // Replay consumed every byte, including the closing opcode.
    EXPECT_EQ(g->buffer()->get_position(), g->buffer()->get_length());
}

TEST(GfxBytes, GradientStopsAreClippedBytes) {
    auto g = rt::make<GfxBytes>();
    auto grad = rt::make<Gradient>();
    grad->type = gradientType::RADIAL;
    grad->colors = {0xFF0000, 0x00FF00, 0x0000FF};
    // In the replay 1.2 comes back as 1, and the missing alpha comes back as 0.
    grad->alphas = {1, 1.2};  // the third stop has no alpha
    grad->ratios = {0, 128, 255};
    grad->spread = spread::REFLECT;
    grad->interp = interp::LINEAR_RGB;
    grad->focus = 0.5;
    g->beginGradientFill(*grad);
    g->eof();
    EXPECT_EQ(hex(*g).substr(0, 32), "0b0003ff0000ff0000ff00ff800000ff");
    RecordingGfx rec;
    g->iterate(rec);
    EXPECT_EQ(rec.calls,
              std::vector<std::string>{"beginGradientFill(0,16711680,1,0,65280,1,128,255,0,255,1,0,0,1,0,0,2,1,0.5)"});

    auto clipped = rt::make<GfxBytes>();
    // -127.5 is clipped to 0 and 306 to 255; 127.5 is cut down to 127, and NaN gives 0.
    clipped->pushClipped(-0.5 * 255);
    clipped->pushClipped(1.2 * 255);
    clipped->pushClipped(0.5 * 255);
    clipped->pushClipped(std::nan(""));
    EXPECT_EQ(hex(*clipped), "00ff7f00");
}

TEST(GfxBytes, AtMost255StopsAreWritten) {
    auto grad = rt::make<Gradient>();
    for (int i = 0; i < 300; ++i) {
        grad->colors.push_back(i);
        grad->alphas.push_back(1);
        grad->ratios.push_back(i % 256);
    }
    auto g = rt::make<GfxBytes>();
    g->beginGradientFill(*grad);
    g->eof();
    RecordingGfx rec;
    g->iterate(rec);  // a count byte of 300 & 0xFF would read matrix bytes as stops
    ASSERT_EQ(rec.calls.size(), 1u);
    // The length counts 255 stops of five bytes each, so the 45 extra stops leave no trace in the
    // buffer.
    EXPECT_EQ(g->buffer()->get_length(), 1 + 2 + 255 * 5 + 6 * 4 + 2 + 4 + 1);
}

TEST(GfxBytes, NullAndOpenGlStyleModesReplayNull) {
    LineStyle s;
    s.scaleMode = scaleMode::OPENGL;
    s.capsStyle = kNoValue;
    s.jointStyle = kNoValue;
    auto g = rt::make<GfxBytes>();
    g->lineStyle(s);
    g->eof();
    EXPECT_EQ(hex(*g).substr(26, 6), "04ffff");
    RecordingGfx rec;
    g->iterate(rec);
    // OPENGL and kNoValue both replay as -1, the recorder's form of no value.
    EXPECT_EQ(rec.calls, std::vector<std::string>{"lineStyle(1,0,1,0,-1,-1,-1,3)"});
}

TEST(GfxBytes, CoordinatesReplayAtSinglePrecision) {
    auto g = rt::make<GfxBytes>();
    g->lineTo(0.1, 0);
    g->eof();
    RecordingGfx rec;
    g->iterate(rec);
    // 0.1 goes through a single-precision float, so the double read back is the float nearest 0.1,
    // not 0.1 itself.
    EXPECT_EQ(rec.points[0].first, 0.10000000149011612);
}

TEST(GfxBytes, BadStreamsFailWithTheirMessagesAndKeepEarlierCalls) {
    RecordingGfx rec;
    // rec is shared by all these streams, so at the end it holds what each one replayed before
    // failing. A lone 0 ends the stream at once, with no call and no error.
    EXPECT_EQ(failureOf(*fromHex("00"), rec), "");
    EXPECT_TRUE(rec.calls.empty());
    // An empty stream has no opcode to read.
    EXPECT_EQ(failureOf(*fromHex(""), rec), "EOF");
    EXPECT_EQ(failureOf(*fromHex("05"), rec), "Unknown gfx buffer format.");
    // 0c replays as endFill; the moveTo opcode that follows lacks the bytes for its coordinates,
    // yet the endFill stays recorded.
    EXPECT_EQ(failureOf(*fromHex("0c1e3fc0"), rec), "EOF");
    EXPECT_EQ(rec.calls, std::vector<std::string>{"endFill()"});
    // A gradient opcode followed by a type index outside the enum.
    EXPECT_EQ(failureOf(*fromHex("0b02"), rec), "2 is not a valid enum constructor index");
}

TEST(GfxBytes, TextFormRoundTripsWithoutFillCharacters) {
    auto g = rt::make<GfxBytes>();
    g->moveTo(1, 2);
    g->lineTo(3, 4);
    g->beginFill(0xABCDEF, 0.5);
    g->eof();
    rt::String text = g->toString();
    EXPECT_EQ(text.view().find('='), std::string_view::npos);
    const size_t packed = rt::Compress::run(g->buffer()->bytes(), 8)->size();
    // The text length follows the packed size, so the text holds the compressed bytes, not the raw
    // buffer.
    EXPECT_EQ(text.length(), (packed * 4 + 2) / 3);  // 10 bytes give 14 characters, 9 give 12
    auto back = GfxBytes::fromString(text);
    EXPECT_EQ(hex(*back), hex(*g));
    // Writes after toString append.
    g->endFill();
    // 12 is endFill's opcode, the 0c of the bad-stream test, so toString neither closed nor
    // cleared the buffer.
    EXPECT_EQ(g->buffer()->buffer().back(), 12);
}

TEST(GfxBytes, TextFormInflatesOnlyUpToItsBound) {
    auto g = rt::make<GfxBytes>();
    for (int i = 0; i < 400; ++i) g->endFill();  // 400 bytes that pack into a few
    rt::String text = g->toString();
    // The bound is inclusive: exactly 400 bytes inflate, and a bound one lower throws.
    EXPECT_EQ(GfxBytes::fromString(text, 400)->buffer()->get_length(), 400);
    EXPECT_THROW(GfxBytes::fromString(text, 399), rt::Thrown);
}

TEST(GfxBytes, TextFormRejectsForeignCharactersAndNonZlibData) {
    auto failure = [](const char* text) {
        try {
            GfxBytes::fromString(text);
        } catch (const rt::Thrown& e) {
            return rt::toString(e.value()).str();
        }
        return std::string();
    };
    // Padding characters are refused, in line with toString writing none.
    EXPECT_EQ(failure("AB=="), "BaseCode : invalid encoded char");
    // Valid characters whose bytes are not a zlib stream also fail.
    EXPECT_NE(failure("AAAA"), "");
    auto text = rt::make<GfxBytes>()->toString().str();
    // A text cut short by two characters no longer inflates.
    EXPECT_NE(failure(text.substr(0, text.size() - 2).c_str()), "");
}

}  // namespace
}  // namespace kestrin::svg::gfx
