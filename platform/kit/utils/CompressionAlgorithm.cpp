#include "kit/utils/CompressionAlgorithm.hpp"

#include "kit/errors/Error.hpp"

namespace nme {

rt::Class* compressionAlgorithmEnum() {
    static rt::Class* c = registerKitEnum("nme.utils.CompressionAlgorithm", {"DEFLATE", "ZLIB", "LZMA", "GZIP"});
    return c;
}
[[maybe_unused]] static const bool registered = (compressionAlgorithmEnum(), true);

rt::zlib::Format compressionFormatOf(const rt::Dynamic& algorithm) {
    int index = kitEnumIndex(compressionAlgorithmEnum(), algorithm, -1);
    if (algorithm.isNull() || index == int(CompressionAlgorithm::Zlib)) return rt::zlib::Format::Zlib;
    if (index == int(CompressionAlgorithm::Deflate)) return rt::zlib::Format::Raw;
    throwKitError<ArgumentError>(2004, "One of the parameters is invalid.");
}

}  // namespace nme
