#pragma once
// Inflate ("zip.Uncompress"): a stream moved step by step with `execute`, or `run` at
// once, bounded by a limit on the output.
#include "runtime/codec/ZlibStep.hpp"

namespace rt {

class Uncompress : public Object {
    RT_CLASS(Uncompress)
public:
    // zlib window bits: 15 for the zlib format, -15 for raw deflate data.
    explicit Uncompress(int windowBits = 15);

    Ref<Anon> execute(const Ref<Bytes>& src, int srcPos, const Ref<Bytes>& dst, int dstPos);
    void setFlushMode(const Dynamic& mode);
    void close() { stream_.close(); }

    // The whole zlib stream in src; throws when it is incomplete, when bytes follow it, or when
    // it inflates past maxOutput.
    static Ref<Bytes> run(const Ref<Bytes>& src, size_t maxOutput = zlib::kDefaultInflateLimit);

private:
    zlib::ZStream stream_;
    int flush_;
};

}  // namespace rt
