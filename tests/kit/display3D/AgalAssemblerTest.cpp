/*
 * Checks that AGALMiniAssembler turns AGAL source text into bytecode. Known programs must give
 * exact bytes after a seven-byte header, and spacing, comments, blank lines and letter case must
 * not change the output. The object form returns a ByteArray, stores it in agalcode and clears
 * error; a failure throws, records the message in error and leaves agalcode empty. Every fault
 * must produce a message that begins with the line it was found on.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/display3D/agal/AGALMiniAssembler.hpp"
#include "kit/utils/ByteArray.hpp"
#include "runtime/core/Error.hpp"
#include "support/ThrownText.hpp"

namespace nme {
namespace {

// Writes each byte as two lowercase hex digits, high nibble first, separated by single spaces:
// {0x0f, 0xa1} gives "0f a1", and an empty vector gives "".
std::string hex(const std::vector<uint8_t>& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (uint8_t b : bytes) {
        if (!out.empty()) out += ' ';
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

struct Known {
    bool fragment;
    const char* source;
    // Each instruction in these strings takes 24 bytes.
    const char* bytes;  // after the header
};

TEST(AGALMiniAssembler, KnownProgramsGiveTheirBytes) {
    const Known cases[] = {
        {false, "m44 op, va0, vc0", "18 00 00 00 00 00 0f 03 00 00 00 e4 00 00 00 00 00 00 00 e4 01 00 00 00"},
        // A write mask, and a short swizzle whose last component repeats.
        {false, "mov vt1.xz, vc100.yx", "00 00 00 00 01 00 05 02 64 00 00 01 01 00 00 00 00 00 00 00 00 00 00 00"},
        // Indexed constant: the index register's number, offset, component and the indirect bit.
        {false, "mov v2, vc[va1.y+3].zzzz", "00 00 00 00 02 00 0f 04 01 00 03 aa 01 00 01 80 00 00 00 00 00 00 00 00"},
        {true, "tex ft1, v0, fs0 <2d,linear,nomip>",
         "28 00 00 00 01 00 0f 02 00 00 00 e4 04 00 00 00 00 00 00 00 05 00 00 10"},
        {true, "tex ft0, v1.xyz, fs3 <cube, nearest, miplinear, repeat>",
         "28 00 00 00 00 00 0f 02 01 00 00 a4 04 00 00 00 03 00 00 00 05 10 10 02"},
        {true, "kil ft2.w", "27 00 00 00 00 00 00 00 02 00 00 ff 02 00 00 00 00 00 00 00 00 00 00 00"},
    };
    for (const Known& k : cases) {
        const auto bytes = AGALMiniAssembler::assembleBytes(k.fragment, k.source);
        // Guards the begin() + 7 below from running past the end of a short result.
        ASSERT_GE(bytes.size(), 7u) << k.source;
        EXPECT_EQ(hex({bytes.begin(), bytes.begin() + 7}),
                  k.fragment ? "a0 01 00 00 00 a1 01" : "a0 01 00 00 00 a1 00");
        EXPECT_EQ(hex({bytes.begin() + 7, bytes.end()}), k.bytes) << k.source;
    }
}

TEST(AGALMiniAssembler, LinesCommentsAndCaseAreAccepted) {
    // The second source has the same two instructions with a comment-only line, a trailing
    // comment, a blank line, uppercase mnemonics, a missing space after a comma and a final
    // newline.
    const auto one = AGALMiniAssembler::assembleBytes(false, "m44 op, va0, vc0\nmov v0, va1");
    const auto other =
        AGALMiniAssembler::assembleBytes(false, "  // transform\nM44 op,va0,vc0 // position\n\nMOV v0, va1\n");
    EXPECT_EQ(one, other);
    // Seven header bytes plus 24 per instruction: 7 + 48 = 55.
    EXPECT_EQ(one.size(), 7u + 2 * 24u);
}

TEST(AGALMiniAssembler, ScriptFormReturnsTheCodeAndKeepsTheError) {
    auto assembler = rt::make<AGALMiniAssembler>();
    auto code = assembler->assemble("vertex", "mov op, va0");
    ASSERT_TRUE(code);
    // One instruction: 7 + 24 = 31 bytes.
    EXPECT_EQ(code->get_length(), 31);
    // On success the returned code is also kept in agalcode, and error is empty.
    EXPECT_EQ(assembler->agalcode.get(), code.get());
    EXPECT_EQ(assembler->error.str(), "");

    EXPECT_THROW(assembler->assemble("vertex", "mov op, va0\nfoo op, va0"), rt::Thrown);
    EXPECT_EQ(assembler->error.str(), "AGALMiniAssembler: line 2: \"foo\" is not an AGAL operation");
    EXPECT_FALSE(assembler->agalcode);
}

TEST(AGALMiniAssembler, FaultsNameTheLine) {
    struct Bad {
        bool fragment;
        const char* source;
        const char* message;
    };
    const Bad cases[] = {
        {false, "mov op", "mov takes 2 operands, not 1"},
        {false, "tex vt0, va0, fs0", "tex is only for fragment programs"},
        {false, "mov op, fc0", "\"fc\" is not a register of a vertex program"},
        {false, "mov vc0, va0", "\"vc0\" cannot be written"},
        {false, "mov op, va8", "va8 is past the 8 registers of its kind"},
        {false, "mov vt0.yx, va0", "a write mask names components in order, once each"},
        {false, "mov op, vt0[va0.x]", "only constants can be indexed"},
        {true, "mov oc, ft0\nmov oc, op", "\"op\" is not a register of a fragment program"},
        {true, "tex ft0, v0, fs0 <2d, bilinear>", "\"bilinear\" is not a sampler option"},
        {true, "ife ft0, fc0", "ife needs version 2"},
        {false, "mov op, vc[va0.x+]", "an index offset is a number from 0 to 255"},
        {true, "tex ft0, v0, fs0 <2d, ->", "\"-\" is not a sampler option"},
        {false, "mov op, vc99999999999", "register \"vc\" has a number past 65535"},
    };
    for (const Bad& b : cases) {
        const std::string text = thrownText([&] { AGALMiniAssembler::assembleBytes(b.fragment, b.source); });
        // Only a substring is matched, because the message comes after the line prefix.
        EXPECT_NE(text.find(b.message), std::string::npos) << b.source << " -> " << text;
        // rfind with start position 0 is a starts-with test.
        EXPECT_EQ(text.rfind("AGALMiniAssembler: line ", 0), 0u) << text;
    }
}

}  // namespace
}  // namespace nme
