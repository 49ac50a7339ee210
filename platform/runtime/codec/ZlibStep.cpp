/*
 * Runs one ZStream step between two script Bytes buffers, each read or written from a given
 * position, and returns what the step did as a {done, read, write} record.
 */
#include "runtime/codec/ZlibStep.hpp"

#include "runtime/codec/Arguments.hpp"

namespace rt {

Ref<Anon> zlibStepRecord(const zlib::ZStream::Step& step) {
    return makeAnon({{"done", step.done}, {"read", int(step.read)}, {"write", int(step.written)}});
}

Ref<Anon> executeStep(zlib::ZStream& stream, const Ref<Bytes>& src, int srcPos, const Ref<Bytes>& dst, int dstPos,
                      int flush) {
    const Bytes& in = codec::requireBytes(src, "execute");
    Bytes& out = codec::requireBytes(dst, "execute");
    // Each position is checked against its buffer before the remaining length after it is computed
    // and handed to the stream.
    in.checkRange(srcPos, 0);
    out.checkRange(dstPos, 0);
    return zlibStepRecord(stream.run(in.data() + srcPos, in.size() - size_t(srcPos), out.data() + dstPos,
                                     out.size() - size_t(dstPos), flush));
}

}  // namespace rt
