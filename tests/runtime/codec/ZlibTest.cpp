/*
 * Tests the zlib-backed Compress and Uncompress classes in two ways. The one-shot run calls are
 * tested both directly and by class name through callStatic. The streaming execute interface takes
 * a source and a destination Bytes with start positions and returns a record of done, read and
 * write. Callers loop on execute, advancing the source by read and copying write bytes out until
 * done is true. Results are checked against zlib's compress2 and the gzip command, and errors
 * against their exact thrown text.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <fstream>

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
    // Cycles through the 27-character phrase, so for example 30 bytes end with "kes".
    for (size_t i = 0; i < n; ++i) v[i] = uint8_t("kestrin plays packaged lua "[i % 27]);
    return v;
}

// Looks up the named constructor of the FlushMode enum.
Dynamic flushMode(const char* name) { return flushModeEnum()->getField(String(name), true); }

TEST(Zlib, RunRoundTripsAndReadsWhatZlibWrites) {
    for (size_t n : {0u, 1u, 1000u, 300000u}) {
        auto plain = make<Bytes>(sampleText(n));
        // Level -1 is zlib's default level; level 0 stores without compressing.
        for (int level : {0, 1, 9, -1}) {
            Dynamic packed = callStatic("zip.Compress", "run", plain, level);
            Dynamic back = callStatic("zip.Uncompress", "run", packed);
            ASSERT_NE(back.as<Bytes>(), nullptr);
            EXPECT_EQ(back.as<Bytes>()->buffer(), plain->buffer()) << n << " bytes at level " << level;
        }
        // Data from zlib itself, random bytes included.
        auto random = secureRandomBytes(n);
        // compressBound gives the worst-case output size, and compress2 shrinks size to the actual
        // length.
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
    // FINISH makes the deflater end the stream, so execute eventually reports done.
    deflater.setFlushMode(flushMode("FINISH"));
    auto chunk = make<Bytes>(size_t(100));
    std::vector<uint8_t> packed;
    int srcPos = 0;
    for (bool done = false; !done;) {
        // Output always starts at position 0 of the reused chunk, so only the first write bytes of
        // each call are new.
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
        // The min keeps the last piece inside the packed data.
        const size_t n = std::min<size_t>(7, packed.size() - fed);
        auto piece = make<Bytes>(packed.data() + fed, n);
        auto r = inflater.execute(piece, 0, chunk, 0);
        done = r->get("done").asBool();
        fed += size_t(r->get("read").asInt());
        back.insert(back.end(), chunk->data(), chunk->data() + r->get("write").asInt());
    }
    EXPECT_EQ(back, plain);
    // Inflate must consume the stream exactly, with nothing left over.
    EXPECT_EQ(fed, packed.size());
}

TEST(Zlib, SyncFlushMakesEverythingSoFarReadable) {
    Compress deflater(-1);
    deflater.setFlushMode(flushMode("SYNC"));
    auto out = make<Bytes>(size_t(1024));
    auto r = deflater.execute(bytesOf("hello"), 0, out, 0);
    // SYNC flushes everything so far without ending the stream, so done stays false, yet inflating
    // the written bytes gives back all the input.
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
    // Bytes 3 and 4 lie in the deflate data just after the 2-byte zlib header.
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
    // Source position 4 is past a 3-byte source; below, destination position 9 is past an 8-byte
    // buffer.
    EXPECT_EQ(thrownText([&] { deflater.execute(bytesOf("abc"), 4, dst, 0); }), "OutsideBounds");
    EXPECT_EQ(thrownText([&] { deflater.execute(bytesOf("abc"), 0, dst, 9); }), "OutsideBounds");
    // A String is refused where a FlushMode enum value is expected.
    EXPECT_EQ(thrownText([&] { deflater.setFlushMode(String("FINISH")); }), "setFlushMode: FlushMode expected");
    deflater.close();
    EXPECT_EQ(thrownText([&] { deflater.execute(bytesOf("abc"), 0, dst, 0); }), "Stream is closed");
}

TEST(Zlib, InflateStopsAtTheCallersLimit) {
    // 16 MB of zeros packs into about 16 KB: a bomb for a small limit.
    std::vector<uint8_t> zeros(16 << 20);
    auto bomb = Compress::run(make<Bytes>(std::move(zeros)), 9);
    ASSERT_LT(bomb->length(), 20000);
    // The middle argument is left empty and the last is the limit, 1 << 20 = 1048576 bytes.
    EXPECT_EQ(thrownText([&] { callStatic("zip.Uncompress", "run", bomb, Dynamic(), 1 << 20); }),
              "Uncompressed data exceeds the limit of 1048576 bytes");
    // Exactly at the limit is fine, one byte less is not.
    auto exact = Compress::run(make<Bytes>(sampleText(5000)), 6);
    // The limit is inclusive: output of exactly 5000 bytes passes at a limit of 5000.
    EXPECT_EQ(Uncompress::run(exact, 5000)->length(), 5000);
    EXPECT_EQ(thrownText([&] { Uncompress::run(exact, 4999); }), "Uncompressed data exceeds the limit of 4999 bytes");
    EXPECT_EQ(Uncompress::run(Compress::run(bytesOf(""), 6), 0)->length(), 0);
}

// Bytes after the stream are refused, not dropped without a word.
TEST(Zlib, RunRefusesBytesAfterTheStream) {
    auto joined = Compress::run(bytesOf("payload"), 6);
    joined->buffer().insert(joined->buffer().end(), {'j', 'u', 'n', 'k'});
    // "payload" is followed by the 4 bytes "junk", which run reports by count.
    EXPECT_EQ(thrownText([&] { Uncompress::run(joined); }), "Uncompress.run: 4 bytes after the end of the stream");
}

// Joined gzip files are members one after another; gzip reads them all, and so do we, also
// when the input arrives a byte at a time.
TEST(Zlib, GzipMembersAreReadOneAfterAnother) {
    char path[] = "/tmp/kestrin-gzip-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    const std::string command = std::string("(printf 'first\\n' | gzip -c; printf 'second\\n' | gzip -9 -c) > ") + path;
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream file(path, std::ios::binary);
    std::vector<uint8_t> members{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    std::remove(path);
    members.insert(members.end(), {'x', 'y'});  // not a member: left unread

    const size_t firstMember = 26;  // "first\n" in a member without a file name
    // 0x1f is the first gzip magic byte, which confirms the second member starts at byte 26.
    ASSERT_EQ(members[firstMember], 0x1f);
    // At once, and split one byte into the second member: that byte comes again with the rest.
    for (size_t split : {members.size(), firstMember + 1}) {
        // Window bits 31 are 15 plus 16, the zlib setting for gzip format.
        Uncompress inflater(31);
        auto out = make<Bytes>(size_t(64));
        std::string text;
        size_t fed = 0;
        bool done = false;
        for (size_t end : {split, members.size()}) {
            // Skips the second feed when the first already finished or nothing is left to feed.
            if (done || fed == end) continue;
            auto r = inflater.execute(make<Bytes>(members.data() + fed, end - fed), 0, out, 0);
            done = r->get("done").asBool();
            fed += size_t(r->get("read").asInt());
            text += out->getString(0, r->get("write").asInt()).str();
        }
        EXPECT_EQ(text, "first\nsecond\n") << "split at " << split;
        EXPECT_TRUE(done);
        // The two trailing bytes are not a member and stay unread.
        EXPECT_EQ(fed, members.size() - 2);
    }
}

}  // namespace
