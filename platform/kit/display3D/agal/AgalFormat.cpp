/*
 * Holds the register and opcode tables that the assembler and translator both read, with lookups
 * that scan them linearly and return the first match. It also packs sampler options into the
 * 64-bit sampler operand and unpacks them again. The tables are constexpr arrays, so the pointers
 * returned stay valid for the whole program.
 */
#include "kit/display3D/agal/AgalFormat.hpp"

namespace nme::agal {

namespace {

// Each row gives the spelling, the type, whether vertex and fragment programs have it, and the
// counts for versions 1 and 2. Several spellings share a type: vo and op for Output, and vi, fi
// and v for Varying. registerCount therefore reports the first matching row, for example vi's 8
// and 10 for vertex varyings.
constexpr RegisterInfo kRegisters[] = {
    {"va", Attribute, true, false, 8, 8},   {"vc", Constant, true, false, 128, 250},
    {"vt", Temporary, true, false, 8, 26},  {"vo", Output, true, false, 1, 1},
    {"op", Output, true, false, 1, 1},      {"vi", Varying, true, true, 8, 10},
    {"fc", Constant, false, true, 28, 64},  {"ft", Temporary, false, true, 8, 26},
    {"fo", Output, false, true, 1, 4},      {"oc", Output, false, true, 1, 4},
    {"fi", Varying, true, true, 8, 10},     {"fs", Sampler, false, true, 8, 16},
    {"fd", DepthOutput, false, true, 1, 1}, {"od", DepthOutput, false, true, 1, 1},
    {"v", Varying, true, true, 8, 10},
};

// Each row gives the mnemonic, the opcode, the source count, whether it writes a destination,
// whether it is fragment-only, whether it needs version 2, and its matrix rows. Opcodes 0x22 to
// 0x26 have no row, so opOfCode returns null for them.
constexpr OpInfo kOps[] = {
    {"mov", 0x00, 1, true, false, false, 0}, {"add", 0x01, 2, true, false, false, 0},
    {"sub", 0x02, 2, true, false, false, 0}, {"mul", 0x03, 2, true, false, false, 0},
    {"div", 0x04, 2, true, false, false, 0}, {"rcp", 0x05, 1, true, false, false, 0},
    {"min", 0x06, 2, true, false, false, 0}, {"max", 0x07, 2, true, false, false, 0},
    {"frc", 0x08, 1, true, false, false, 0}, {"sqt", 0x09, 1, true, false, false, 0},
    {"rsq", 0x0a, 1, true, false, false, 0}, {"pow", 0x0b, 2, true, false, false, 0},
    {"log", 0x0c, 1, true, false, false, 0}, {"exp", 0x0d, 1, true, false, false, 0},
    {"nrm", 0x0e, 1, true, false, false, 0}, {"sin", 0x0f, 1, true, false, false, 0},
    {"cos", 0x10, 1, true, false, false, 0}, {"crs", 0x11, 2, true, false, false, 0},
    {"dp3", 0x12, 2, true, false, false, 0}, {"dp4", 0x13, 2, true, false, false, 0},
    {"abs", 0x14, 1, true, false, false, 0}, {"neg", 0x15, 1, true, false, false, 0},
    {"sat", 0x16, 1, true, false, false, 0}, {"m33", 0x17, 2, true, false, false, 3},
    {"m44", 0x18, 2, true, false, false, 4}, {"m34", 0x19, 2, true, false, false, 3},
    {"ddx", 0x1a, 1, true, true, true, 0},   {"ddy", 0x1b, 1, true, true, true, 0},
    {"ife", 0x1c, 2, false, false, true, 0}, {"ine", 0x1d, 2, false, false, true, 0},
    {"ifg", 0x1e, 2, false, false, true, 0}, {"ifl", 0x1f, 2, false, false, true, 0},
    {"els", 0x20, 0, false, false, true, 0}, {"eif", 0x21, 0, false, false, true, 0},
    {"kil", 0x27, 1, false, true, false, 0}, {"tex", 0x28, 2, true, true, false, 0},
    {"sge", 0x29, 2, true, false, false, 0}, {"slt", 0x2a, 2, true, false, false, 0},
    {"sgn", 0x2b, 1, true, false, true, 0},  {"seq", 0x2c, 2, true, false, false, 0},
    {"sne", 0x2d, 2, true, false, false, 0},
};

}  // namespace

const RegisterInfo* registerNamed(std::string_view name, bool fragment) {
    for (const RegisterInfo& r : kRegisters)
        if (r.name == name && (fragment ? r.fragment : r.vertex)) return &r;
    return nullptr;
}

int registerCount(RegisterType type, bool fragment, int version) {
    for (const RegisterInfo& r : kRegisters)
        if (r.type == type && (fragment ? r.fragment : r.vertex)) return version >= 2 ? r.count2 : r.count1;
    return 0;
}

const OpInfo* opNamed(std::string_view name) {
    for (const OpInfo& op : kOps)
        if (op.name == name) return &op;
    return nullptr;
}

const OpInfo* opOfCode(uint32_t code) {
    for (const OpInfo& op : kOps)
        if (op.code == code) return &op;
    return nullptr;
}

uint64_t packSampler(int index, const SamplerBits& s) {
    // The index goes in bits 0-15, the bias as a signed byte in 16-23, and the type Sampler (5) in
    // 32-35. Format, dimension, special, wrap, mip and filter then take four-bit fields from bit
    // 40 up to bit 63.
    uint64_t v = uint64_t(uint16_t(index)) | uint64_t(uint8_t(int8_t(s.bias))) << 16 | uint64_t(Sampler) << 32;
    // For example, <cube, linear, miplinear, repeat> adds dimension 1 << 44, wrap 1 << 52, mip 2
    // << 56 and filter 1 << 60.
    v |= uint64_t(s.format & 15) << 40 | uint64_t(s.dimension & 15) << 44 | uint64_t(s.special & 15) << 48;
    v |= uint64_t(s.wrap & 15) << 52 | uint64_t(s.mip & 15) << 56 | uint64_t(s.filter & 15) << 60;
    return v;
}

SamplerBits unpackSampler(uint64_t v) {
    SamplerBits s;
    // The byte is read back as signed, so a stored 0xF8 returns bias -8, which is one whole level
    // in eighths.
    s.bias = int8_t(uint8_t(v >> 16));
    s.format = int(v >> 40 & 15);
    s.dimension = int(v >> 44 & 15);
    s.special = int(v >> 48 & 15);
    s.wrap = int(v >> 52 & 15);
    s.mip = int(v >> 56 & 15);
    s.filter = int(v >> 60 & 15);
    return s;
}

}  // namespace nme::agal
