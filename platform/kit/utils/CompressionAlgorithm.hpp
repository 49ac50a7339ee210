#pragma once
// nme.utils.CompressionAlgorithm: what ByteArray.compress and uncompress write and read.
#include "kit/utils/KitEnum.hpp"
#include "runtime/codec/Zlib.hpp"

namespace nme {
enum class CompressionAlgorithm { Deflate, Zlib, Lzma, Gzip };
}
NME_KIT_ENUM(CompressionAlgorithm, compressionAlgorithmEnum, Zlib);

namespace nme {
// The zlib layer's format for an algorithm argument (null: zlib); others are refused.
rt::zlib::Format compressionFormatOf(const rt::Dynamic& algorithm);
}  // namespace nme
