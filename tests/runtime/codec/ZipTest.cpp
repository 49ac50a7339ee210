#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include "CodecTestSupport.hpp"
#include "runtime/codec/Crc32.hpp"
#include "runtime/codec/ZipEntry.hpp"
#include "runtime/codec/ZipReader.hpp"
#include "runtime/codec/ZipTools.hpp"
#include "runtime/codec/ZipWriter.hpp"
#include "runtime/io/BytesInput.hpp"
#include "runtime/io/BytesOutput.hpp"

using namespace rt;
namespace fs = std::filesystem;

namespace {

class ZipTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/kestrin-zip-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path path(const char* name) const { return dir_ / name; }
    int shell(const std::string& command) const {
        return std::system(("cd '" + dir_.string() + "' && (" + command + ") >/dev/null 2>&1").c_str());
    }
    static void save(const fs::path& p, const std::vector<uint8_t>& data) {
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(data.data()), long(data.size()));
    }
    static std::vector<uint8_t> load(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    fs::path dir_;
};

std::string sampleText(size_t n) {
    std::string s;
    while (s.size() < n) s += "line " + std::to_string(s.size()) + " of a text that packs well\n";
    return s.substr(0, n);
}

Ref<Anon> storedEntry(const char* name, std::string_view content) {
    return makeAnon({{"fileName", name},
                     {"fileSize", int(content.size())},
                     {"fileTime", make<Date>(2021, 5, 15, 13, 45, 30)},
                     {"compressed", false},
                     {"dataSize", int(content.size())},
                     {"data", bytesOf(content)},
                     {"crc32", Dynamic()},
                     {"extraFields", Dynamic()}});
}

std::vector<uint8_t> writeArchive(const Ref<Array>& entries) {
    auto out = make<BytesOutput>();
    ZipWriter(out).write(entries);
    return out->getBytes()->buffer();
}

Ref<Array> readArchive(const std::vector<uint8_t>& archive) {
    return ZipReader::readZip(make<BytesInput>(make<Bytes>(archive)));
}

Anon& entryAt(const Ref<Array>& entries, size_t i) { return *entries->get(int64_t(i)).as<Anon>(); }

// Our archive: a stored file, a deflated one, a directory and a UTF-8 name with extra fields.
Ref<Array> sampleEntries() {
    auto big = storedEntry("docs/big.txt", sampleText(100000));
    ZipTools::compress(big, 9);
    auto utf8 = storedEntry("caf\xC3\xA9.txt", "accent");
    Class* extra = zip::extraFieldEnum();
    const Dynamic unknownArgs[] = {0xCAFE, bytesOf("xyz")};
    utf8->set("extraFields", makeArray({extra->createEnum(2, {}), extra->createEnum(0, unknownArgs)}));
    return makeArray({storedEntry("hello.txt", "Hello, zip!\n"), storedEntry("docs/", ""), big, utf8});
}

TEST_F(ZipTest, OurArchivePassesUnzipAndReadsBack) {
    const auto archive = writeArchive(sampleEntries());
    save(path("ours.zip"), archive);
    EXPECT_EQ(shell("unzip -tq ours.zip"), 0);
    EXPECT_EQ(shell("unzip -q ours.zip -d out"), 0);
    EXPECT_EQ(load(path("out/docs/big.txt")).size(), 100000u);

    auto entries = readArchive(archive);
    ASSERT_EQ(entries->length(), 4u);
    Anon& hello = entryAt(entries, 0);
    EXPECT_EQ(hello.get("fileName").asString(), "hello.txt");
    EXPECT_EQ(textOf(*ZipReader::unzip(Dynamic(&hello))), "Hello, zip!\n");
    EXPECT_EQ(hello.get("fileTime").as<Date>()->toString(), "2021-06-15 13:45:30");
    EXPECT_EQ(hello.get("crc32").asInt(), Crc32::make(bytesOf("Hello, zip!\n")));

    Anon& big = entryAt(entries, 2);
    EXPECT_TRUE(big.get("compressed").asBool());
    EXPECT_LT(big.get("dataSize").asInt(), 10000);
    EXPECT_EQ(textOf(*ZipReader::unzip(Dynamic(&big))), sampleText(100000));
    EXPECT_FALSE(big.get("compressed").asBool());  // unzip stores the content in the record

    Anon& utf8 = entryAt(entries, 3);
    const auto* extras = utf8.get("extraFields").as<Array>();
    ASSERT_EQ(extras->length(), 2u);
    EXPECT_EQ(extras->get(0).asString(), "FUnknown(51966,xyz)");
    EXPECT_EQ(extras->get(1).asString(), "FUtf8");
}

TEST_F(ZipTest, ReadsArchivesOfTheZipCommand) {
    std::ofstream(path("a.txt")) << "alpha\n";
    std::ofstream(path("big.txt")) << sampleText(200000);
    const auto noise = [] { std::vector<uint8_t> v(5000); std::mt19937 g(7); for (auto& b : v) b = uint8_t(g()); return v; }();
    save(path("noise.bin"), noise);
    fs::create_directory(path("sub"));
    // Written to a pipe, the sizes come after the data; read from one too, in the Zip64 form.
    ASSERT_EQ(shell("zip -q -r plain.zip a.txt big.txt noise.bin sub && zip -q -0 stored.zip a.txt && "
                    "zip -q - big.txt | cat > piped.zip && cat big.txt | zip -q - - | cat > piped64.zip"), 0);

    auto plain = readArchive(load(path("plain.zip")));
    ASSERT_EQ(plain->length(), 4u);
    std::map<std::string, std::string> contents;
    for (const auto& item : plain->items())
        contents[item.as<Anon>()->get("fileName").asString().str()] = textOf(*ZipReader::unzip(item));
    EXPECT_EQ(contents["a.txt"], "alpha\n");
    EXPECT_EQ(contents["big.txt"], sampleText(200000));
    EXPECT_EQ(contents["noise.bin"], std::string(noise.begin(), noise.end()));
    EXPECT_EQ(contents["sub/"], "");

    auto stored = readArchive(load(path("stored.zip")));
    ASSERT_EQ(stored->length(), 1u);
    EXPECT_FALSE(entryAt(stored, 0).get("compressed").asBool());

    for (const char* name : {"piped.zip", "piped64.zip"}) {
        auto piped = readArchive(load(path(name)));
        ASSERT_EQ(piped->length(), 1u) << name;
        EXPECT_EQ(textOf(*ZipReader::unzip(piped->get(0))), sampleText(200000)) << name;
    }
}

TEST_F(ZipTest, EmptyArchive) {
    const auto archive = writeArchive(makeArray());
    EXPECT_EQ(archive.size(), 22u);
    EXPECT_EQ(readArchive(archive)->length(), 0u);
}

// Offsets in our archive: the first entry's local header starts at 0.
constexpr size_t kCrcField = 14, kCompressedSizeField = 18, kSizeField = 22;

void patch32(std::vector<uint8_t>& data, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) data[at + size_t(i)] = uint8_t(value >> (8 * i));
}

TEST_F(ZipTest, LyingSizesAndBadCrcsAreErrors) {
    const auto good = writeArchive(makeArray({storedEntry("a.txt", "some content")}));

    auto stored = good;
    patch32(stored, kSizeField, 5);
    EXPECT_EQ(thrownText([&] { readArchive(stored); }), "Invalid zip data: sizes of stored entry a.txt differ");

    auto huge = good;
    patch32(huge, kCompressedSizeField, 0x7FFF0000);
    patch32(huge, kSizeField, 0x7FFF0000);
    EXPECT_EQ(thrownText([&] { readArchive(huge); }), "Truncated zip archive");

    auto badCrc = good;
    badCrc[30 + 5] ^= 1;  // a byte of the data after the 30-byte header and "a.txt"
    EXPECT_EQ(thrownText([&] { readArchive(badCrc); }), "CRC-32 mismatch for a.txt");

    // A deflated entry whose recorded size or CRC disagrees with its data.
    auto deflated = storedEntry("b.txt", sampleText(3000));
    ZipTools::compress(deflated, 6);
    for (int64_t size : {2999, 3001, 0x7FFFFFFF}) {
        auto e = readArchive(writeArchive(makeArray({deflated})))->get(0);
        e.as<Anon>()->set("fileSize", size);
        EXPECT_EQ(thrownText([&] { ZipReader::unzip(e); }),
                  size == 0x7FFFFFFF ? "Zip entry b.txt is too large" : "Invalid compressed data for b.txt");
    }
    auto wrongCrc = writeArchive(makeArray({deflated}));
    wrongCrc[kCrcField] ^= 0x55;
    EXPECT_EQ(thrownText([&] { ZipReader::unzip(readArchive(wrongCrc)->get(0)); }), "CRC-32 mismatch for b.txt");
}

TEST_F(ZipTest, EveryTruncationAndDamageIsAnError) {
    const auto archive = writeArchive(sampleEntries());
    for (size_t cut = 0; cut < archive.size(); ++cut) {
        const std::vector<uint8_t> part(archive.begin(), archive.begin() + long(cut));
        EXPECT_NE(thrownText([&] { readArchive(part); }), "<nothing thrown>") << "cut at " << cut;
    }
    // Random damage may go unnoticed in unchecked bytes (times, directory), but never crashes.
    std::mt19937 random(42);
    for (int round = 0; round < 300; ++round) {
        auto damaged = archive;
        for (int i = 0; i < 3; ++i) damaged[random() % damaged.size()] = uint8_t(random());
        try {
            const auto entries = readArchive(damaged);
            for (const auto& e : entries->items()) ZipReader::unzip(e);
        } catch (const Thrown&) {
        }
    }
}

TEST_F(ZipTest, WriterRejectsEntriesItCannotWrite) {
    auto noCrc = storedEntry("x", "data");
    noCrc->set("compressed", true);
    EXPECT_EQ(thrownText([&] { writeArchive(makeArray({noCrc})); }), "CRC32 must be processed before for x");
    auto wrongCrc = storedEntry("w", "data");
    wrongCrc->set("crc32", 1234);
    EXPECT_EQ(thrownText([&] { writeArchive(makeArray({wrongCrc})); }), "CRC-32 mismatch for w");
    auto noData = storedEntry("y", "");
    noData->set("data", Dynamic());
    EXPECT_EQ(thrownText([&] { writeArchive(makeArray({noData})); }), "Zip entry y has no data");
    auto noName = storedEntry("", "");
    EXPECT_EQ(thrownText([&] { writeArchive(makeArray({noName})); }), "Zip entry without a file name");
    auto out = make<BytesOutput>();
    EXPECT_EQ(thrownText([&] { ZipWriter(out).write(String("files")); }), "zip Writer.write: list of entries expected");
    EXPECT_EQ(out->length(), 0);
    EXPECT_EQ(thrownText([] { ZipReader::readZip(nullptr); }), "zip Reader: Input expected");
}

}  // namespace
