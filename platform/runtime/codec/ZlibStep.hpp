#pragma once
// The `execute` step that Compress and Uncompress share: one stream step between two Bytes.
#include "runtime/codec/Zlib.hpp"
#include "runtime/core/Containers.hpp"
#include "runtime/io/Bytes.hpp"

namespace rt {

// What one `execute` step did: {done, read, write}.
Ref<Anon> zlibStepRecord(const zlib::ZStream::Step& step);

// Runs one step of `stream` from src at srcPos into dst at dstPos; positions outside the
// buffers throw OutsideBounds.
Ref<Anon> executeStep(zlib::ZStream& stream, const Ref<Bytes>& src, int srcPos, const Ref<Bytes>& dst, int dstPos,
                      int flush);

}  // namespace rt
