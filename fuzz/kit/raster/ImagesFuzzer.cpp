// Image files from arbitrary bytes, through every decoder and through the sniffing entry: a bad
// file is an error text, and a decoded one has the size it claims within the limits.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "kit/raster/ImageCodec.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using Decoder = bool (*)(const uint8_t*, size_t, nme::Surface&, std::string&);
    for (Decoder decode : {nme::decodeImage, nme::decodePng, nme::decodeJpeg, nme::decodeGif, nme::decodeBmp}) {
        nme::Surface out;
        std::string error;
        if (decode(data, size, out, error) && (!nme::imageSizeAllowed(out.width, out.height) ||
                                               out.pixels.size() != size_t(out.width) * size_t(out.height)))
            std::abort();
    }
    return 0;
}
