/*
 * Tests MD5, SHA-1, SHA-224 and SHA-256 through classes resolved by name. Each vector goes through
 * encode, which takes text and returns lowercase hex. It also goes through make, which takes Bytes
 * and returns the digest as Bytes, compared here through toHex. HMAC is built from a field of the
 * "HashMethod" class and checked against fixed vectors. Other tests pin that encode hashes every
 * byte of a string, NUL included. They also pin the exact messages for arguments of the wrong
 * type.
 */
#include <gtest/gtest.h>

#include "CodecTestSupport.hpp"
#include "runtime/codec/Digest.hpp"
#include "runtime/codec/Hashes.hpp"
#include "runtime/codec/Hmac.hpp"

using namespace rt;

namespace {

// One hash vector: the class to call, the input text, and the expected digest in lowercase hex.
struct Vector {
    const char* className;
    std::string input;
    const char* hex;
};

// A million bytes make the hash run through many blocks.
const std::string kMillionA(1000000, 'a');
// 56 bytes plus the 0x80 marker and the 8-byte length come to 65, one more than a 64-byte block,
// so padding spills into a second block.
const std::string kTwoBlocks = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";

// FIPS 180-2 and RFC 1321 examples.
const Vector kVectors[] = {
    {"Md5", "", "d41d8cd98f00b204e9800998ecf8427e"},
    {"Md5", "abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"Md5", "message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"Sha1", "", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
    {"Sha1", "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
    {"Sha1", kTwoBlocks, "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
    {"Sha1", kMillionA, "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
    {"Sha224", "", "d14a028c2a3a2bc9476102bb288234c415a2b01f828ea62ac5b3e42f"},
    {"Sha224", "abc", "23097d223405d8228642a477bda255b32aadbce4bda0b3f7e36c9da7"},
    {"Sha224", kTwoBlocks, "75388b16512776cc5dba5da1fd890150b0c6455cb4f58b1952522525"},
    {"Sha256", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {"Sha256", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {"Sha256", kTwoBlocks, "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    {"Sha256", kMillionA, "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
};

TEST(Hashes, KnownVectorsThroughEncodeAndMake) {
    for (const auto& v : kVectors) {
        // Only the first 20 characters go into the trace, so the million-byte input doesn't flood
        // a failure message.
        SCOPED_TRACE(std::string(v.className) + " of " + v.input.substr(0, 20));
        EXPECT_EQ(callStatic(v.className, "encode", String(v.input)).asString(), v.hex);
        Dynamic made = callStatic(v.className, "make", bytesOf(v.input));
        ASSERT_NE(made.as<Bytes>(), nullptr);
        EXPECT_EQ(made.as<Bytes>()->toHex(), v.hex);
    }
}

TEST(Hashes, EncodeHashesTheBytesOfTextWithNulAndUtf8) {
    // The explicit length keeps the NUL, giving 5 bytes: 'a', NUL, 'b' and a two-byte UTF-8
    // sequence.
    const std::string text("a\0b\xC3\xA9", 5);
    EXPECT_EQ(Sha256::encode(String(text)), toLowerHex(digest(HashAlgorithm::Sha256, byteSpan(text))));
    // The digests differ, which shows String does not stop at the NUL and hash only "a".
    EXPECT_NE(Sha256::encode(String(text)), Sha256::encode(String("a")));
}

TEST(Hashes, MissingArgumentsAreErrors) {
    // The two paths report differently: encode gives a short message, while make's names the
    // argument, its type and its value.
    EXPECT_EQ(thrownText([] { callStatic("Md5", "encode", Dynamic()); }), "encode: String expected");
    EXPECT_EQ(thrownText([] { callStatic("Sha1", "make", String("not bytes")); }),
              "TypeError: Sha1.make: argument 1 must be a Bytes or nil, got a string (\"not bytes\")");
}

struct HmacVector {
    const char* method;
    std::string key;
    std::string message;
    const char* hex;
};

// The count is converted to size_t, so it must not be negative.
std::string repeated(int count, char c) { return std::string(size_t(count), c); }

// RFC 2202 (MD5, SHA-1) and RFC 4231 (SHA-256), including keys longer than a block.
const HmacVector kHmacVectors[] = {
    {"MD5", repeated(16, '\x0b'), "Hi There", "9294727a3638bb1c13f48ef8158bfc9d"},
    {"MD5", "Jefe", "what do ya want for nothing?", "750c783e6ab0b503eaa86e310a5db738"},
    {"MD5", repeated(80, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
     "6b1ab7fe4bd7bf8f0b62e6ce61b9d0cd"},
    {"SHA1", repeated(20, '\x0b'), "Hi There", "b617318655057264e28bc0b6fb378c8ef146be00"},
    {"SHA1", "Jefe", "what do ya want for nothing?", "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
    {"SHA1", repeated(80, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
     "aa4ae5e15272d00e95705637ce8a3b55ed402112"},
    {"SHA256", repeated(20, '\x0b'), "Hi There", "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
    {"SHA256", "Jefe", "what do ya want for nothing?",
     "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
    {"SHA256", repeated(131, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
     "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
};

TEST(Hmac, RfcVectorsThroughTheRegisteredClass) {
    Class* methods = Class::resolve("HashMethod");
    Class* hmacClass = Class::resolve("Hmac");
    ASSERT_TRUE(methods && hmacClass);
    for (const auto& v : kHmacVectors) {
        SCOPED_TRACE(std::string(v.method) + " / " + v.message);
        // The HashMethod value is read by its name from the class and passed as the only
        // constructor argument. make is then called with the key and the message as Bytes.
        const Dynamic method = methods->getField(String(v.method), true);
        const Dynamic ctorArgs[] = {method};
        const Dynamic hmac = hmacClass->construct(ctorArgs);
        const Dynamic makeArgs[] = {bytesOf(v.key), bytesOf(v.message)};
        const Dynamic mac = callMethod(hmac, String("make"), makeArgs);
        ASSERT_NE(mac.as<Bytes>(), nullptr);
        EXPECT_EQ(mac.as<Bytes>()->toHex(), v.hex);
    }
}

TEST(Hmac, RejectsWhatIsNotAHashMethodOrBytes) {
    // A String that spells a method name is not a HashMethod and is refused.
    EXPECT_EQ(thrownText([] { Hmac h{Dynamic(String("SHA1"))}; }), "Hmac: HashMethod expected");
    const Hmac h(HashAlgorithm::Sha1);
    // A null key is refused before any hashing starts.
    EXPECT_EQ(thrownText([&] { h.make(nullptr, bytesOf("x")); }), "Hmac.make: Bytes expected");
}

}  // namespace
