#pragma once
// nme.utils.AGALMiniAssembler: assembles AGAL text, one operation a line
// ("m44 op, va0, vc0", "tex ft0, v0, fs0 <2d, linear, repeat>"), into AGAL bytecode.
#include <cstdint>
#include <string>
#include <vector>

#include "kit/utils/ByteArray.hpp"
#include "runtime/core/String.hpp"

namespace nme {

class AGALMiniAssembler : public rt::Object {
    RT_CLASS(AGALMiniAssembler)
public:
    explicit AGALMiniAssembler(bool debugging = false) : debugging(debugging) {}

    // mode: "vertex" or "fragment". Throws naming the line at fault (and leaves it in `error`).
    rt::Ref<ByteArray> assemble(const rt::String& mode, const rt::String& source, int version = 1,
                                bool ignoreLimits = false);
    // The same, as plain bytes.
    static std::vector<uint8_t> assembleBytes(bool fragment, const std::string& source, int version = 1,
                                              bool ignoreLimits = false);

    rt::Ref<ByteArray> agalcode;
    rt::String error = rt::String("");
    bool debugging;
};

}  // namespace nme
