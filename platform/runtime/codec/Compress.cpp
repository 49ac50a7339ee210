/*
 * The `zip.Compress` class: streaming deflate in zlib format, plus a one-shot `run`. The
 * constructor sets up a deflate ZStream at the given level. Each execute passes that stream, and
 * the flush mode currently stored, to executeStep. setFlushMode changes the mode for later calls,
 * and run compresses a whole buffer at once.
 */
#include "runtime/codec/Compress.hpp"

#include <zlib.h>

#include "runtime/codec/Arguments.hpp"
#include "runtime/codec/FlushMode.hpp"
#include "runtime/core/ClassBuilder.hpp"

namespace rt {

Compress::Compress(int level)
    : stream_(zlib::ZStream::Mode::Deflate, level, zlib::ZStream::windowBitsOf(zlib::Format::Zlib)),
      flush_(Z_NO_FLUSH) {}

Ref<Anon> Compress::execute(const Ref<Bytes>& src, int srcPos, const Ref<Bytes>& dst, int dstPos) {
    return executeStep(stream_, src, srcPos, dst, dstPos, flush_);
}

// The mode stays in effect for every later execute call until it is set again.
void Compress::setFlushMode(const Dynamic& mode) { flush_ = zlibFlushOf(mode); }

Ref<Bytes> Compress::run(const Ref<Bytes>& src, int level) {
    return make<Bytes>(zlib::deflate(codec::spanOf(codec::requireBytes(src, "Compress.run")), level));
}

namespace {
// A null or missing level gives zlib::kDefaultLevel; any other value is passed on as an Int.
int levelArgument(const Dynamic& level) { return level.isNull() ? zlib::kDefaultLevel : level.asInt(); }
}  // namespace

RT_REGISTER(Compress, "zip.Compress", [](ClassBuilder<Compress>& b) {
    b.constructor("level: Int = -1",
                  [](Args a) -> Dynamic { return Dynamic(make<Compress>(levelArgument(arg(a, 0)))); })
        .method<&Compress::execute>("execute(src, srcPos, dst, dstPos)")
        .method<&Compress::setFlushMode>("setFlushMode(mode)")
        .method<&Compress::close>("close")
        .staticMethod("run(s: Bytes, level: Int = -1): Bytes", 2, [](Args a) -> Dynamic {
            return Dynamic(Compress::run(arg(a, 0).ref<Bytes>(), levelArgument(arg(a, 1))));
        });
});

}  // namespace rt
