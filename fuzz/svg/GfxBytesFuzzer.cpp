// Arbitrary bytes as a drawing-command stream and as its text form: a bad stream must fail with
// a thrown value, never read outside its buffer, and a good one must replay into a new stream.
#include <cstddef>
#include <cstdint>

#include "runtime/core/Error.hpp"
#include "svg/gfx/Gfx2Code.hpp"
#include "svg/gfx/GfxBytes.hpp"

using namespace kestrin::svg::gfx;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        auto stream = rt::make<GfxBytes>(rt::make<nme::ByteArray>(data, size));
        auto copy = rt::make<GfxBytes>();
        stream->iterate(*copy);
        Gfx2Code code;
        stream->iterate(code);
    } catch (const rt::Thrown&) {}
    try {
        GfxBytes::fromString(rt::String(reinterpret_cast<const char*>(data), size))->iterate(*rt::make<Gfx>());
    } catch (const rt::Thrown&) {}
    return 0;
}
