#pragma once
// Turns an AGAL bytecode program into GLSL ES 1.00 under the layer's names: attributes
// `va0`.., constants `vc[]` / `fc[]`, varyings `v0`.., samplers `fs0`... Clip depth runs 0..1
// in AGAL and -1..1 in GL, so the vertex program's output is mapped across.
#include <cstddef>
#include <cstdint>
#include <string>

namespace nme::agal {

struct SamplerUse {
    bool used = false, cube = false;
    bool linear = true, repeat = false;
    int mip = 0;  // 0 none, 1 nearest, 2 linear
};

struct Translation {
    bool fragment = false;
    int version = 1;
    std::string glsl;
    SamplerUse samplers[8];
};

// Throws an error value naming the first thing wrong with the bytes.
Translation translate(const uint8_t* bytes, size_t size);

}  // namespace nme::agal
