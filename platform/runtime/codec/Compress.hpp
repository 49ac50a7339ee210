#pragma once
// Deflate into the zlib format ("zip.Compress"): a stream moved step by step with
// `execute`, or `run` at once.
#include "runtime/codec/ZlibStep.hpp"

namespace rt {

class Compress : public Object {
    RT_CLASS(Compress)
public:
    // level -1 (the default) or 0..9.
    explicit Compress(int level);

    Ref<Anon> execute(const Ref<Bytes>& src, int srcPos, const Ref<Bytes>& dst, int dstPos);
    void setFlushMode(const Dynamic& mode);
    void close() { stream_.close(); }

    static Ref<Bytes> run(const Ref<Bytes>& src, int level);

private:
    zlib::ZStream stream_;
    int flush_;
};

}  // namespace rt
