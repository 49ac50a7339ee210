#include <gtest/gtest.h>

#include <zlib.h>

#include "CodecTestSupport.hpp"
#include "runtime/codec/Compress.hpp"
#include "runtime/codec/FlushMode.hpp"
#include "runtime/codec/SecureRandom.hpp"
#include "runtime/codec/Uncompress.hpp"
#include "runtime/core/Containers.hpp"

using namespace rt;

namespace {

std::vector<uint8_t> sampleText(size_t n) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = uint8_t("kestrin plays packaged lua "[i % 27]);
    return v;
}

Dynamic flushMode(const char* name) { return flushModeEnum()->getField(String(name), true); }

TEST(Zlib, RunRoundTripsAndReadsWhatZlibWrites) {
    for (size_t n : {0u, 1u, 1000u, 300000u}) {
        auto plain = make<Bytes>(sampleText(n));
        for (int level : {0, 1, 9, -1}) {
            Dynamic packed = callStatic("zip.Compress", "run", plain, level);
            Dynamic back = callStatic("zip.Uncompress", "run", packed);
            ASSERT_NE(back.as<Bytes>(), nullptr);
            EXPECT_EQ(back.as<Bytes>()->buffer(), plain->buffer()) << n << " bytes at level " << level;
        }
        // Data from zlib itself, random bytes included.
        auto random = secureRandomBytes(n);
        uLongf size = compressBound(uLong(n));
        std::vector<uint8_t> packed(size);
        ASSERT_EQ(compress2(packed.data(), &size, random.data(), uLong(n), 6), Z_OK);
        packed.resize(size);
        EXPECT_EQ(Uncompress::run(make<Bytes>(packed))->buffer(), random);
    }
}

TEST(Zlib, StreamsMoveDataThroughSmallBuffers) {
    const auto plain = sampleText(50000);
    auto src = make<Bytes>(plain);
    Compress deflater(6);
    deflater.setFlushMode(flushMode("FINISH"));
    auto chunk = make<Bytes>(size_t(100));
    std::vector<uint8_t> packed;
    int srcPos = 0;
    for (bool done = false; !done;) {
        auto r = deflater.execute(src, srcPos, chunk, 0);
        done = r->get("done").asBool();
        srcPos += r->get("read").asInt();
        packed.insert(packed.end(), chunk->data(), chunk->data() + r->get("write").asInt());
    }
    deflater.close();
    EXPECT_EQ(srcPos, int(plain.size()));

    // Inflate fed a few bytes at a time into a small window.
    Uncompress inflater;
    std::vector<uint8_t> back;
    size_t fed = 0;
    for (bool done = false; !done;) {
        const size_t n = std::min<size_t>(7, packed.size() - fed);
        auto piece = make<Bytes>(packed.data() + fed, n);
        auto r = inflater.execute(piece, 0, chunk, 0);
        done = r->get("done").asBool();
        fed += size_t(r->get("read").asInt());
        back.insert(back.end(), chunk->data(), chunk->data() + r->get("write").asInt());
    }
    EXPECT_EQ(back, plain);
    EXPECT_EQ(fed, packed.size());
}

TEST(Zlib, SyncFlushMakesEverythingSoFarReadable) {
    Compress deflater(-1);
    deflater.setFlushMode(flushMode("SYNC"));
    auto out = make<Bytes>(size_t(1024));
    auto r = deflater.execute(bytesOf("hello"), 0, out, 0);
    EXPECT_FALSE(r->get("done").asBool());
    Uncompress inflater;
    auto back = make<Bytes>(size_t(64));
    auto r2 = inflater.execute(out->sub(0, r->get("write").asInt()), 0, back, 0);
    EXPECT_EQ(back->getString(0, r2->get("write").asInt()), "hello");
}

TEST(Zlib, BadInputIsAnErrorNotAHangOrCrash) {
    auto packed = Compress::run(make<Bytes>(sampleText(10000)), 6);
    auto truncated = packed->sub(0, packed->length() / 2);
    auto corrupt = packed->sub(0, packed->length());
    corrupt->set(3, corrupt->get(3) ^ 0xff);
    corrupt->set(4, corrupt->get(4) ^ 0xff);
    EXPECT_EQ(thrownText([&] { Uncompress::run(truncated); }), "Truncated compressed data");
    EXPECT_EQ(thrownText([&] { Uncompress::run(corrupt); }), "Invalid compressed data");
    EXPECT_EQ(thrownText([] { Uncompress::run(bytesOf("not zlib at all")); }), "Invalid compressed data");
    EXPECT_EQ(thrownText([] { Uncompress::run(bytesOf("")); }), "Truncated compressed data");
    EXPECT_EQ(thrownText([] { Compress c(10); }), "Invalid compression level 10");
    EXPECT_EQ(thrownText([] { Uncompress u(3); }), "Invalid window bits 3");

    Compress deflater(6);
    auto dst = make<Bytes>(size_t(8));
    EXPECT_EQ(thrownText([&] { deflater.execute(bytesOf("abc"), 4, dst, 0); }), "OutsideBounds");
    EXPECT_EQ(thrownText([&] { deflater.execute(bytesOf("abc"), 0, dst, 9); }), "OutsideBounds");
    EXPECT_EQ(thrownText([&] { deflater.setFlushMode(String("FINISH")); }), "setFlushMode: FlushMode expected");
    deflater.close();
    EXPECT_EQ(thrownText([&] { deflater.execute(bytesOf("abc"), 0, dst, 0); }), "Stream is closed");
}

TEST(Zlib, InflateStopsAtTheCallersLimit) {
    // 16 MB of zeros packs into about 16 KB: a bomb for a small limit.
    std::vector<uint8_t> zeros(16 << 20);
    auto bomb = Compress::run(make<Bytes>(std::move(zeros)), 9);
    ASSERT_LT(bomb->length(), 20000);
    EXPECT_EQ(thrownText([&] { callStatic("zip.Uncompress", "run", bomb, Dynamic(), 1 << 20); }),
              "Uncompressed data exceeds the limit of 1048576 bytes");
    // Exactly at the limit is fine, one byte less is not.
    auto exact = Compress::run(make<Bytes>(sampleText(5000)), 6);
    EXPECT_EQ(Uncompress::run(exact, 5000)->length(), 5000);
    EXPECT_EQ(thrownText([&] { Uncompress::run(exact, 4999); }), "Uncompressed data exceeds the limit of 4999 bytes");
    EXPECT_EQ(Uncompress::run(Compress::run(bytesOf(""), 6), 0)->length(), 0);
}

}  // namespace
