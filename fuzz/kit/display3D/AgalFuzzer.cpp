// Arbitrary bytes as AGAL bytecode and as assembler text: a bad program must fail with a thrown
// value, never read outside its buffer; what the assembler accepts must translate or fail cleanly.
#include <cstddef>
#include <cstdint>
#include <string>

#include "kit/display3D/agal/AGALMiniAssembler.hpp"
#include "kit/display3D/agal/AgalTranslator.hpp"
#include "runtime/core/Error.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        nme::agal::translate(data, size);
    } catch (const rt::Thrown&) {}
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (bool fragment : {false, true}) {
        try {
            const auto bytes = nme::AGALMiniAssembler::assembleBytes(fragment, text, 2);
            nme::agal::translate(bytes.data(), bytes.size());
        } catch (const rt::Thrown&) {}
    }
    return 0;
}
