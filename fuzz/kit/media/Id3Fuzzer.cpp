// ID3 tags from arbitrary bytes: whatever sizes a tag claims, reading stays inside the bytes and
// every field comes out as text.
#include <cstddef>
#include <cstdint>

#include "kit/media/Id3Tags.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    nme::readId3Tags(data, size);
    return 0;
}
