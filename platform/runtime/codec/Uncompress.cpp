/*
 * Wraps a zlib inflate stream for scripts. The constructor fixes the window bits, execute advances
 * the stream over caller buffers through executeStep with the current flush mode, and run inflates
 * a whole buffer at once under an output limit. The flush mode starts as Z_SYNC_FLUSH and changes
 * only through setFlushMode.
 */
#include "runtime/codec/Uncompress.hpp"

#include <zlib.h>

#include "runtime/codec/Arguments.hpp"
#include "runtime/codec/FlushMode.hpp"
#include "runtime/core/ClassBuilder.hpp"

namespace rt {

Uncompress::Uncompress(int windowBits) : stream_(zlib::ZStream::Mode::Inflate, 0, windowBits), flush_(Z_SYNC_FLUSH) {}

Ref<Anon> Uncompress::execute(const Ref<Bytes>& src, int srcPos, const Ref<Bytes>& dst, int dstPos) {
    return executeStep(stream_, src, srcPos, dst, dstPos, flush_);
}

void Uncompress::setFlushMode(const Dynamic& mode) { flush_ = zlibFlushOf(mode); }

Ref<Bytes> Uncompress::run(const Ref<Bytes>& src, size_t maxOutput) {
    const ByteSpan data = codec::spanOf(codec::requireBytes(src, "Uncompress.run"));
    size_t consumed = 0;
    // consumed reports how many input bytes the stream used, so data left after a complete stream
    // can be detected.
    auto content = make<Bytes>(zlib::inflate(data, maxOutput, zlib::Format::Zlib, &consumed));
    // Bytes after the stream would be lost without a word: a damaged or joined input.
    if (consumed != data.size())
        throwError("Uncompress.run: " + std::to_string(data.size() - consumed) + " bytes after the end of the stream");
    return content;
}

// Scripts call run(src, bufsize, maxOutput); the buffer size is only a hint and is not needed.
RT_REGISTER(Uncompress, "zip.Uncompress", [](ClassBuilder<Uncompress>& b) {
    b.constructor("windowBits: Int = 15",
                  [](Args a) -> Dynamic {
                      // A null argument, from an omitted or nil windowBits, falls back to 15.
                      const Dynamic& bits = arg(a, 0);
                      return Dynamic(make<Uncompress>(bits.isNull() ? 15 : bits.asInt()));
                  })
        .method<&Uncompress::execute>("execute(src, srcPos, dst, dstPos)")
        .method<&Uncompress::setFlushMode>("setFlushMode(mode)")
        .method<&Uncompress::close>("close")
        .staticMethod(
            "run(src: Bytes, bufsize: Int = nil, limit: Int = nil): Bytes", 3,
            [](Args a) -> Dynamic {
                const Dynamic& limit = arg(a, 2);
                // The sign is checked on the 64-bit value before conversion, because a negative
                // limit turned into size_t would become a huge one.
                if (!limit.isNull() && limit.asInt64() < 0) throwError("Uncompress.run: negative limit");
                return Dynamic(Uncompress::run(arg(a, 0).ref<Bytes>(),
                                               limit.isNull() ? zlib::kDefaultInflateLimit : size_t(limit.asInt64())));
            })
        .constant("DEFAULT_LIMIT", Dynamic(int64_t(zlib::kDefaultInflateLimit)));
});

}  // namespace rt
