#pragma once
// The AGAL bytecode format: a 7-byte header (0xA0, a 32-bit version, 0xA1, 0 for a vertex or
// 1 for a fragment program) and 24-byte tokens (opcode, destination, two sources), all little
// endian. The assembler writes it and the translator reads it from these same tables.
#include <cstdint>
#include <optional>
#include <string_view>

namespace nme::agal {

inline constexpr size_t kHeaderSize = 7;
inline constexpr size_t kTokenSize = 24;

enum RegisterType : uint8_t {
    Attribute = 0,
    Constant = 1,
    Temporary = 2,
    Output = 3,
    Varying = 4,
    Sampler = 5,
    DepthOutput = 6,
};

struct RegisterInfo {
    std::string_view name;  // as the assembler spells it
    RegisterType type;
    bool vertex, fragment;  // the programs that have it
    int count1, count2;  // registers in version 1 and version 2
};
// Every spelling, longest first where one is a prefix of another.
const RegisterInfo* registerNamed(std::string_view name, bool fragment);
// How many registers of a type a program has, or 0 when it has none of it.
int registerCount(RegisterType type, bool fragment, int version);

struct OpInfo {
    std::string_view name;
    uint8_t code;
    int sources;  // 0, 1 or 2 (the sampler of tex counts as a source)
    bool dest;  // writes a destination register
    bool fragmentOnly;
    bool version2;  // needs a version 2 program
    int matrixRows;  // m33, m34: 3; m44: 4; else 0
};
const OpInfo* opNamed(std::string_view name);
const OpInfo* opOfCode(uint32_t code);

// Sampler options as the bytecode numbers them.
struct SamplerBits {
    int dimension = 0;  // 0 flat, 1 cube, 2 volume
    int special = 0;  // bit 2: ignore the sampler state
    int wrap = 0;  // 0 clamp, 1 repeat
    int mip = 0;  // 0 none, 1 nearest, 2 linear
    int filter = 0;  // 0 nearest, 1 linear
    int format = 0;  // 0 rgba, 1 dxt1, 2 dxt5
    int bias = 0;  // eighths
};
uint64_t packSampler(int index, const SamplerBits& s);
SamplerBits unpackSampler(uint64_t field);

}  // namespace nme::agal
