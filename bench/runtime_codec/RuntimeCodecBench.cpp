// The codec classes against the libraries they wrap, called directly, on the same 16 MB.
#include <benchmark/benchmark.h>

#include <mbedtls/base64.h>
#include <mbedtls/sha256.h>
#include <zlib.h>

#include <random>

#include "runtime/codec/Base64.hpp"
#include "runtime/codec/Compress.hpp"
#include "runtime/codec/Hashes.hpp"
#include "runtime/codec/Uncompress.hpp"

namespace {

// 16 MiB, that is 16,777,216 bytes; every row reports this input size as its bytes processed.
constexpr size_t kSize = size_t(16) << 20;

// Text-like data that packs about 3:1, the same every run.
const rt::Ref<rt::Bytes>& input() {
    // Built on the first call and then shared by every row, so all eight rows work on the same
    // bytes.
    static rt::Ref<rt::Bytes> data = [] {
        static const char* words[] = {"player ", "lua ", "stage ",   "sprite ", "zip ",    "entry ",
                                      "frame ",  "42 ",  "kestrin ", "\n",      "socket ", "vector "};
        // A fixed seed gives the same text on each run.
        std::mt19937 random(1234);
        std::string text;
        // The loop can pass kSize by at most one word and one letter, 8 + 1 = 9 bytes for "kestrin
        // " plus a letter, which the extra 16 covers.
        text.reserve(kSize + 16);
        while (text.size() < kSize) {
            text += words[random() % 12];
            // About one time in eight a random lowercase letter follows the word, so the text is
            // not made only of the twelve words.
            if (random() % 8 == 0) text += char('a' + random() % 26);
        }
        // Trims the overshoot so the data is exactly kSize bytes.
        text.resize(kSize);
        return rt::make<rt::Bytes>(text.data(), text.size());
    }();
    return data;
}

// Decode rows also count kSize, the decoded size, not the longer text they read.
void setBytes(benchmark::State& state) { state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kSize)); }

void Base64Encode_Ours(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(rt::Base64::encode(input()));
    setBytes(state);
}
void Base64Encode_Library(benchmark::State& state) {
    // 16,777,216 / 3 * 4 + 8 = 22,369,628; the encoding needs 5,592,406 * 4 = 22,369,624 bytes
    // plus the terminating zero mbedtls writes.
    std::vector<unsigned char> out(kSize / 3 * 4 + 8);
    for (auto _ : state) {
        size_t written = 0;
        mbedtls_base64_encode(out.data(), out.size(), &written, input()->data(), kSize);
        benchmark::DoNotOptimize(written);
    }
    setBytes(state);
}

const rt::String& encoded() {
    // Encoded once with our encoder, so both decode rows read the same text.
    static rt::String text = rt::Base64::encode(input());
    return text;
}
void Base64Decode_Ours(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(rt::Base64::decode(encoded()));
    setBytes(state);
}
void Base64Decode_Library(benchmark::State& state) {
    std::vector<unsigned char> out(kSize + 8);
    for (auto _ : state) {
        size_t written = 0;
        mbedtls_base64_decode(out.data(), out.size(), &written,
                              reinterpret_cast<const unsigned char*>(encoded().data()), encoded().length());
        benchmark::DoNotOptimize(written);
    }
    setBytes(state);
}

void Sha256_Ours(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(rt::Sha256::make(input()));
    setBytes(state);
}
void Sha256_Library(benchmark::State& state) {
    // The final 0 asks mbedtls for SHA-256 rather than SHA-224.
    unsigned char digest[32];
    for (auto _ : state) {
        mbedtls_sha256_ret(input()->data(), kSize, digest, 0);
        benchmark::DoNotOptimize(digest);
    }
    setBytes(state);
}

void ZlibRoundTrip_Ours(benchmark::State& state) {
    for (auto _ : state) {
        // The library row passes Z_DEFAULT_COMPRESSION, which zlib defines as -1.
        auto packed = rt::Compress::run(input(), -1);
        benchmark::DoNotOptimize(rt::Uncompress::run(packed));
    }
    setBytes(state);
}
void ZlibRoundTrip_Library(benchmark::State& state) {
    // compressBound gives the worst-case packed size, so compress2 cannot run out of room.
    std::vector<Bytef> packed(compressBound(kSize)), back(kSize);
    for (auto _ : state) {
        // Both sizes are reset on each pass because compress2 and uncompress overwrite them with
        // the byte counts they wrote.
        uLongf packedSize = packed.size(), backSize = back.size();
        compress2(packed.data(), &packedSize, input()->data(), kSize, Z_DEFAULT_COMPRESSION);
        uncompress(back.data(), &backSize, packed.data(), packedSize);
        benchmark::DoNotOptimize(backSize);
    }
    setBytes(state);
}

}  // namespace

// Each _Ours row is followed by its _Library row, and the two are compared on the same input.
BENCHMARK(Base64Encode_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(Base64Encode_Library)->Unit(benchmark::kMillisecond);
BENCHMARK(Base64Decode_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(Base64Decode_Library)->Unit(benchmark::kMillisecond);
BENCHMARK(Sha256_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(Sha256_Library)->Unit(benchmark::kMillisecond);
BENCHMARK(ZlibRoundTrip_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(ZlibRoundTrip_Library)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
