/*
 * Registers the script enumeration in CompressionAlgorithm's member order and turns an algorithm
 * argument into a zlib-layer format.
 */
#include "kit/utils/CompressionAlgorithm.hpp"

#include "kit/errors/Error.hpp"

NME_KIT_ENUM_REGISTER(compressionAlgorithmEnum, "nme.utils.CompressionAlgorithm", {"DEFLATE", "ZLIB", "LZMA", "GZIP"});

namespace nme {

rt::zlib::Format compressionFormatOf(const rt::Dynamic& algorithm) {
    int index = kitEnumIndex(compressionAlgorithmEnum(), algorithm, -1);
    // Names match by folded text, so "deflate" finds DEFLATE (index 0) and gives Raw. LZMA, GZIP
    // and anything unmatched (index -1) reach the ArgumentError.
    if (algorithm.isNull() || index == int(CompressionAlgorithm::Zlib)) return rt::zlib::Format::Zlib;
    if (index == int(CompressionAlgorithm::Deflate)) return rt::zlib::Format::Raw;
    throwKitError<ArgumentError>(2004, "One of the parameters is invalid.");
}

}  // namespace nme
