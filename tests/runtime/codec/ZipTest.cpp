/*
 * Exercises the zip writer and reader end to end. Archives built by ZipWriter into a BytesOutput
 * are checked with the system unzip and python3, while archives from the zip command, Python, a
 * hand-built streaming layout and patched byte copies are parsed by ZipReader::readZip. Entries
 * travel as Anon records with fileName, fileSize, fileTime, compressed, dataSize, data, crc32 and
 * extraFields. readZip returns them with their data still packed, and ZipReader::unzip inflates
 * one on demand, checking its size and CRC. Every test uses the fixture, which gives it a fresh
 * temporary directory for shell commands and removes it in TearDown.
 */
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
#include "runtime/codec/Zlib.hpp"
#include "runtime/io/BytesInput.hpp"
#include "runtime/io/BytesOutput.hpp"

using namespace rt;
namespace fs = std::filesystem;

namespace {

class ZipTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the trailing XXXXXX in place, so after the call the array holds the
        // created directory's name; a failed ASSERT in SetUp stops the test before it runs.
        char pattern[] = "/tmp/kestrin-zip-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path path(const char* name) const { return dir_ / name; }
    int shell(const std::string& command) const {
        // Runs the command in a subshell inside dir_ with all output discarded and returns
        // std::system's raw status, so a command exiting with code 1 shows up as 256.
        return std::system(("cd '" + dir_.string() + "' && (" + command + ") >/dev/null 2>&1").c_str());
    }
    static void save(const fs::path& p, const std::vector<uint8_t>& data) {
        // write takes a signed stream size, hence the long cast; the temporary stream is flushed
        // and closed at the end of the statement.
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(data.data()), long(data.size()));
    }
    static std::vector<uint8_t> load(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        // Reads the whole file in binary mode; a missing file yields an empty vector, not an
        // error.
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    fs::path dir_;
};

std::string sampleText(size_t n) {
    std::string s;
    while (s.size() < n) s += "line " + std::to_string(s.size()) + " of a text that packs well\n";
    return s.substr(0, n);
}

// Builds an uncompressed entry whose fileSize and dataSize both equal the content length. crc32
// and extraFields are left as empty Dynamic values, so the writer must compute the CRC itself.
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

// as<Anon> is dereferenced without a null check, so the index must name an existing record entry.
Anon& entryAt(const Ref<Array>& entries, size_t i) { return *entries->get(int64_t(i)).as<Anon>(); }

// Our archive: a stored file, a deflated one, a directory and a UTF-8 name with extra fields.
Ref<Array> sampleEntries() {
    auto big = storedEntry("docs/big.txt", sampleText(100000));
    // Deflates the entry in place at level 9, so big is the only compressed entry among the four.
    ZipTools::compress(big, 9);
    auto utf8 = storedEntry("caf\xC3\xA9.txt", "accent");
    Class* extra = zip::extraFieldEnum();
    // Constructor index 0 takes an id and a payload, while index 2 takes none; on reading they
    // come back as FUnknown and FUtf8, the reverse of the order given here.
    const Dynamic unknownArgs[] = {0xCAFE, bytesOf("xyz")};
    utf8->set("extraFields", makeArray({extra->createEnum(2, {}), extra->createEnum(0, unknownArgs)}));
    return makeArray({storedEntry("hello.txt", "Hello, zip!\n"), storedEntry("docs/", ""), big, utf8});
}

TEST_F(ZipTest, OurArchivePassesUnzipAndReadsBack) {
    const auto archive = writeArchive(sampleEntries());
    save(path("ours.zip"), archive);
    // unzip -t tests every entry's CRC without extracting; the second call extracts everything
    // into out so one file's size can be checked.
    EXPECT_EQ(shell("unzip -tq ours.zip"), 0);
    EXPECT_EQ(shell("unzip -q ours.zip -d out"), 0);
    EXPECT_EQ(load(path("out/docs/big.txt")).size(), 100000u);

    auto entries = readArchive(archive);
    ASSERT_EQ(entries->length(), 4u);
    Anon& hello = entryAt(entries, 0);
    EXPECT_EQ(hello.get("fileName").asString(), "hello.txt");
    EXPECT_EQ(textOf(*ZipReader::unzip(Dynamic(&hello))), "Hello, zip!\n");
    // The month passed to make<Date> comes back one higher in toString, so it counts from zero.
    EXPECT_EQ(hello.get("fileTime").as<Date>()->toString(), "2021-06-15 13:45:30");
    // The reader fills crc32 from the archive even though the entry was written with none, which
    // shows the writer computed it.
    EXPECT_EQ(hello.get("crc32").asInt(), Crc32::make(bytesOf("Hello, zip!\n")));

    Anon& big = entryAt(entries, 2);
    EXPECT_TRUE(big.get("compressed").asBool());
    // 100000 bytes of the repetitive sample text pack below 10000.
    EXPECT_LT(big.get("dataSize").asInt(), 10000);
    EXPECT_EQ(textOf(*ZipReader::unzip(Dynamic(&big))), sampleText(100000));
    // After unzip the record holds the inflated content and is marked stored, so a second unzip
    // has nothing left to inflate.
    EXPECT_FALSE(big.get("compressed").asBool());  // unzip stores the content in the record

    Anon& utf8 = entryAt(entries, 3);
    const auto* extras = utf8.get("extraFields").as<Array>();
    ASSERT_EQ(extras->length(), 2u);
    // The id 0xCAFE prints in decimal as 51966.
    EXPECT_EQ(extras->get(0).asString(), "FUnknown(51966,xyz)");
    EXPECT_EQ(extras->get(1).asString(), "FUtf8");
}

TEST_F(ZipTest, ReadsArchivesOfTheZipCommand) {
    std::ofstream(path("a.txt")) << "alpha\n";
    std::ofstream(path("big.txt")) << sampleText(200000);
    const auto noise = [] {
        std::vector<uint8_t> v(5000);
        std::mt19937 g(7);
        // Bytes from a fixed-seed generator look incompressible yet are the same on every run.
        for (auto& b : v) b = uint8_t(g());
        return v;
    }();
    save(path("noise.bin"), noise);
    fs::create_directory(path("sub"));
    // Written to a pipe, the sizes come after the data; read from one too, in the Zip64 form.
    ASSERT_EQ(shell("zip -q -r plain.zip a.txt big.txt noise.bin sub && zip -q -0 stored.zip a.txt && "
                    "zip -q - big.txt | cat > piped.zip && cat big.txt | zip -q - - | cat > piped64.zip"),
              0);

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
    // zip -0 stores entries without compression, so the reader must report the entry as stored.
    EXPECT_FALSE(entryAt(stored, 0).get("compressed").asBool());

    for (const char* name : {"piped.zip", "piped64.zip"}) {
        auto piped = readArchive(load(path(name)));
        ASSERT_EQ(piped->length(), 1u) << name;
        EXPECT_EQ(textOf(*ZipReader::unzip(piped->get(0))), sampleText(200000)) << name;
    }
}

TEST_F(ZipTest, EmptyArchive) {
    const auto archive = writeArchive(makeArray());
    // With no entries the archive is only the 22-byte end record with an empty comment.
    EXPECT_EQ(archive.size(), 22u);
    EXPECT_EQ(readArchive(archive)->length(), 0u);
}

// Fields of the first central record, which the reader goes by; in our archive it starts
// where the end record says.
constexpr size_t kCrcField = 16, kCompressedSizeField = 20, kSizeField = 24, kLocalOffsetField = 42;

// ZIP fields are little-endian, so the lowest byte comes first.
uint32_t read32(const std::vector<uint8_t>& data, size_t at) {
    return uint32_t(data[at]) | uint32_t(data[at + 1]) << 8 | uint32_t(data[at + 2]) << 16 |
           uint32_t(data[at + 3]) << 24;
}
void patch32(std::vector<uint8_t>& data, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) data[at + size_t(i)] = uint8_t(value >> (8 * i));
}
// Without an archive comment the end record is the last 22 bytes, and its field at 16 holds the
// central directory's offset.
size_t centralStart(const std::vector<uint8_t>& archive) { return read32(archive, archive.size() - 22 + 16); }

TEST_F(ZipTest, LyingSizesAndBadCrcsAreErrors) {
    const auto good = writeArchive(makeArray({storedEntry("a.txt", "some content")}));
    const size_t central = centralStart(good);

    auto stored = good;
    // "some content" is 12 bytes, so the recorded uncompressed size of 5 no longer equals the
    // compressed size, which a stored entry requires.
    patch32(stored, central + kSizeField, 5);
    EXPECT_EQ(thrownText([&] { readArchive(stored); }), "Invalid zip data: sizes of stored entry a.txt differ");

    auto huge = good;
    // Sizes near 2 GB point far past the end of a small archive; the reader must check bounds
    // instead of trying to read that much.
    patch32(huge, central + kCompressedSizeField, 0x7FFF0000);
    patch32(huge, central + kSizeField, 0x7FFF0000);
    EXPECT_EQ(thrownText([&] { readArchive(huge); }), "Invalid zip data: data of a.txt overruns the archive");

    auto elsewhere = good;
    // Offset 7 falls inside the real local header, where no local header signature starts.
    patch32(elsewhere, central + kLocalOffsetField, 7);
    EXPECT_EQ(thrownText([&] { readArchive(elsewhere); }), "Invalid zip data: no local header for a.txt");

    auto badCrc = good;
    // Only one data byte changes, so sizes and offsets stay consistent and the CRC check is the
    // only thing that can catch it.
    badCrc[30 + 5] ^= 1;  // a byte of the data after the 30-byte header and "a.txt"
    EXPECT_EQ(thrownText([&] { readArchive(badCrc); }), "CRC-32 mismatch for a.txt");

    // A deflated entry whose recorded size or CRC disagrees with its data.
    auto deflated = storedEntry("b.txt", sampleText(3000));
    ZipTools::compress(deflated, 6);
    // 2999 and 3001 are one byte off the true 3000, so the inflated length disagrees; 0x7FFFFFFF
    // gets the separate "too large" error.
    for (int64_t size : {2999, 3001, 0x7FFFFFFF}) {
        // The archive is read afresh each round, so a fileSize set in an earlier round does not
        // carry over.
        auto e = readArchive(writeArchive(makeArray({deflated})))->get(0);
        e.as<Anon>()->set("fileSize", size);
        EXPECT_EQ(thrownText([&] { ZipReader::unzip(e); }),
                  size == 0x7FFFFFFF ? "Zip entry b.txt is too large" : "Invalid compressed data for b.txt");
    }
    auto wrongCrc = writeArchive(makeArray({deflated}));
    // Flipping bits in the central CRC leaves the data and sizes intact, so only the CRC
    // comparison fails.
    wrongCrc[centralStart(wrongCrc) + kCrcField] ^= 0x55;
    EXPECT_EQ(thrownText([&] { ZipReader::unzip(readArchive(wrongCrc)->get(0)); }), "CRC-32 mismatch for b.txt");
}

TEST_F(ZipTest, EveryTruncationAndDamageIsAnError) {
    const auto archive = writeArchive(sampleEntries());
    // Every prefix, from empty up to one byte short, must throw; thrownText returns "<nothing
    // thrown>" when nothing is thrown.
    for (size_t cut = 0; cut < archive.size(); ++cut) {
        const std::vector<uint8_t> part(archive.begin(), archive.begin() + long(cut));
        EXPECT_NE(thrownText([&] { readArchive(part); }), "<nothing thrown>") << "cut at " << cut;
    }
    // Random damage may go unnoticed in unchecked bytes (times, directory), but never crashes.
    std::mt19937 random(42);
    for (int round = 0; round < 300; ++round) {
        auto damaged = archive;
        // Three random bytes are overwritten per round, and the fixed seed makes all 300 rounds
        // repeat exactly. A Thrown error is accepted, but a crash or any other exception fails the
        // test.
        for (int i = 0; i < 3; ++i) damaged[random() % damaged.size()] = uint8_t(random());
        try {
            const auto entries = readArchive(damaged);
            for (const auto& e : entries->items()) ZipReader::unzip(e);
        } catch (const Thrown&) {}
    }
}

TEST_F(ZipTest, WriterRejectsEntriesItCannotWrite) {
    auto noCrc = storedEntry("x", "data");
    // A compressed entry cannot have its CRC computed from packed data, so the writer requires one
    // to be given.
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
    // A String is refused before anything is written, which the zero output length below confirms.
    EXPECT_EQ(thrownText([&] { ZipWriter(out).write(String("files")); }), "zip Writer.write: list of entries expected");
    EXPECT_EQ(out->length(), 0);
    EXPECT_EQ(thrownText([] { ZipReader::readZip(nullptr); }), "zip Reader: Input expected");
}

}  // namespace

namespace {

// A writer that streams, as zip tools writing to a pipe do: local headers without sizes or CRC,
// a data descriptor after each entry's data, the real values in the central directory.
struct StreamedEntry {
    std::string name;
    // crc and size describe the uncompressed content, while data.size() is the compressed size.
    std::vector<uint8_t> data;  // raw deflate blocks
    uint32_t crc = 0;
    uint32_t size = 0;
};

std::vector<uint8_t> streamedArchive(const std::vector<StreamedEntry>& entries) {
    std::vector<uint8_t> out, central;
    // Appends value little-endian in the given number of bytes.
    auto put = [](std::vector<uint8_t>& v, uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) v.push_back(uint8_t(value >> (8 * i)));
    };
    for (const auto& e : entries) {
        const uint32_t offset = uint32_t(out.size());
        // Local header: signature, version 20, flag 8 (bit 3, sizes follow in a data descriptor),
        // method 8 (deflate), then zero time and date.
        put(out, 0x04034b50, 4), put(out, 20, 2), put(out, 8, 2), put(out, 8, 2), put(out, 0, 4);
        // CRC and both sizes are zero here because bit 3 defers them; the name length follows,
        // with no extra field.
        put(out, 0, 4), put(out, 0, 4), put(out, 0, 4), put(out, uint32_t(e.name.size()), 2), put(out, 0, 2);
        out.insert(out.end(), e.name.begin(), e.name.end());
        out.insert(out.end(), e.data.begin(), e.data.end());
        // The data descriptor after the data carries the signature, the CRC, the compressed size
        // and the uncompressed size.
        put(out, 0x08074b50, 4), put(out, e.crc, 4), put(out, uint32_t(e.data.size()), 4), put(out, e.size, 4);
        // Central record: signature, version made by, version needed, flags and method, matching
        // the local header.
        put(central, 0x02014b50, 4), put(central, 20, 2), put(central, 20, 2), put(central, 8, 2), put(central, 8, 2);
        put(central, 0, 4), put(central, e.crc, 4), put(central, uint32_t(e.data.size()), 4), put(central, e.size, 4);
        put(central, uint32_t(e.name.size()), 2), put(central, 0, 2), put(central, 0, 2), put(central, 0, 2);
        // Zero internal and external attributes, then the local header offset recorded before the
        // entry was written.
        put(central, 0, 2), put(central, 0, 4), put(central, offset, 4);
        central.insert(central.end(), e.name.begin(), e.name.end());
    }
    const uint32_t directoryOffset = uint32_t(out.size());
    out.insert(out.end(), central.begin(), central.end());
    // End record: signature, two zero disk numbers in one 4-byte write, then the entry count on
    // this disk and in total.
    put(out, 0x06054b50, 4), put(out, 0, 4), put(out, uint32_t(entries.size()), 2),
        put(out, uint32_t(entries.size()), 2);
    // Size and offset of the central directory, then a zero comment length, so the end record is
    // the last 22 bytes.
    put(out, uint32_t(central.size()), 4), put(out, directoryOffset, 4), put(out, 0, 2);
    return out;
}

}  // namespace

// Eight 64 MB entries in half a megabyte: a read holds the archive's bytes and no more;
// each entry is inflated only when asked for.
TEST_F(ZipTest, ReadingABombHoldsOnlyTheArchive) {
    const std::vector<uint8_t> zeros(size_t(64) << 20);
    // All eight entries share one compressed copy of the zeros; the empty name is replaced per
    // copy below.
    StreamedEntry bomb{"", zlib::deflate(zeros, 9, zlib::Format::Raw), crc32Of(zeros), uint32_t(zeros.size())};
    std::vector<StreamedEntry> entries;
    for (int i = 0; i < 8; ++i) {
        entries.push_back(bomb);
        entries.back().name = "zeros" + std::to_string(i);
    }
    const auto archive = streamedArchive(entries);
    // Eight entries of 64 MB each, 512 MB declared, fit in under 1 MB of archive.
    ASSERT_LT(archive.size(), size_t(1) << 20);

    const auto read = readArchive(archive);
    ASSERT_EQ(read->length(), 8u);
    int64_t held = 0;
    for (const auto& item : read->items()) {
        EXPECT_TRUE(item.as<Anon>()->get("compressed").asBool());
        EXPECT_EQ(item.as<Anon>()->get("fileSize").asInt64(), int64_t(zeros.size()));
        // data holds the packed bytes as read, so the total stays below the archive size only if
        // nothing was inflated.
        held += item.as<Anon>()->get("data").as<Bytes>()->length();
    }
    EXPECT_LT(held, int64_t(archive.size()));
    // Only the last entry is inflated, and it must yield all 64 MB of zeros.
    EXPECT_EQ(ZipReader::unzip(read->get(7))->buffer(), zeros);
}

// Entries sharing bytes would let an archive claim its data many times over.
TEST_F(ZipTest, OverlappingEntriesAreRefused) {
    auto archive = writeArchive(makeArray({storedEntry("a.txt", "shared bytes")}));
    const size_t central = centralStart(archive), end = archive.size() - 22;
    const std::vector<uint8_t> record(archive.begin() + long(central), archive.begin() + long(end));
    // Copies the central record right after itself, so both records name a.txt at local offset 0.
    archive.insert(archive.begin() + long(end), record.begin(), record.end());
    const size_t newEnd = archive.size() - 22;
    // Offsets 8 and 10 in the end record are the two entry counts and 12 is the directory size;
    // the offset at 16 still fits, since the directory starts where it did.
    archive[newEnd + 8] = archive[newEnd + 10] = 2;
    patch32(archive, newEnd + 12, uint32_t(2 * record.size()));
    EXPECT_EQ(thrownText([&] { readArchive(archive); }), "Invalid zip data: entries a.txt and a.txt overlap");
}

// Python writes a data descriptor after every entry it streams, stored ones included; a
// self-extractor puts its program before the archive, with offsets adjusted (zip -A) or not.
TEST_F(ZipTest, ReadsStreamedArchivesAndSelfExtractors) {
    ASSERT_EQ(shell("python3 -c \"import zipfile,sys\n"
                    "with zipfile.ZipFile(sys.stdout.buffer, 'w') as z:\n"
                    "    z.writestr(zipfile.ZipInfo('stored.txt'), b'stored content', zipfile.ZIP_STORED)\n"
                    "    z.writestr('deflated.txt', b'packed ' * 500, zipfile.ZIP_DEFLATED)\" | cat > streamed.zip"),
              0);
    auto streamed = readArchive(load(path("streamed.zip")));
    ASSERT_EQ(streamed->length(), 2u);
    EXPECT_EQ(textOf(*ZipReader::unzip(streamed->get(0))), "stored content");
    EXPECT_FALSE(entryAt(streamed, 0).get("compressed").asBool());
    std::string packed;
    for (int i = 0; i < 500; ++i) packed += "packed ";
    EXPECT_EQ(textOf(*ZipReader::unzip(streamed->get(1))), packed);

    std::ofstream(path("a.txt")) << "alpha\n";
    std::ofstream(path("stub.sh")) << "#!/bin/sh\necho a self-extracting stub\nexit 0\n";
    ASSERT_EQ(shell("zip -q plain.zip a.txt && cat stub.sh plain.zip > sfx.zip && cp sfx.zip adjusted.zip && "
                    "zip -q -A adjusted.zip"),
              0);
    // zip -A rewrites the offsets to account for the stub, so the two files differ, yet both must
    // read the same.
    ASSERT_NE(load(path("sfx.zip")), load(path("adjusted.zip")));
    for (const char* name : {"sfx.zip", "adjusted.zip"}) {
        auto sfx = readArchive(load(path(name)));
        ASSERT_EQ(sfx->length(), 1u) << name;
        EXPECT_EQ(textOf(*ZipReader::unzip(sfx->get(0))), "alpha\n") << name;
    }
}

// A local header may not name another file than its central record: unzip and Python go by
// the one, a reader of local headers by the other.
TEST_F(ZipTest, LocalNameMustMatchTheCentralOne) {
    auto archive = writeArchive(makeArray({storedEntry("safe_name.txt", "content")}));
    // The name has 13 characters, as many as "safe_name.txt", so it overwrites the local header's
    // name at offset 30 without shifting anything.
    const std::string evil = "../../evil.tx";
    std::copy(evil.begin(), evil.end(), archive.begin() + 30);
    save(path("crafted.zip"), archive);
    // 256 is the status std::system reports for exit code 1, so Python also fails on the mismatch.
    EXPECT_EQ(shell("python3 -c \"import zipfile; zipfile.ZipFile('crafted.zip').read('safe_name.txt')\""), 256);
    EXPECT_EQ(thrownText([&] { readArchive(archive); }),
              "Invalid zip data: local header does not match the central directory for safe_name.txt");
}

TEST_F(ZipTest, NamesAreReturnedAsWrittenAndIsSafeNameTellsThem) {
    const auto entries =
        readArchive(writeArchive(makeArray({storedEntry("../up.txt", "x"), storedEntry("/abs", "y")})));
    // The reader keeps names exactly as written; judging them is left to isSafeName.
    EXPECT_EQ(entryAt(entries, 0).get("fileName").asString(), "../up.txt");
    EXPECT_EQ(entryAt(entries, 1).get("fileName").asString(), "/abs");

    struct Case {
        std::string name;
        bool safe;
    };
    // Dots inside a component and ".." that stays inside the tree are safe. An empty name,
    // climbing above the root, absolute paths, backslashes, drive letters and an embedded NUL are
    // not.
    const Case cases[] = {
        {"a.txt", true},
        {"dir/", true},
        {"dir/sub/b.txt", true},
        {"./a", true},
        {"a/../b", true},
        {"a..b/..c", true},
        {"", false},
        {"../a", false},
        {"a/../../b", false},
        {"..", false},
        {"/etc/passwd", false},
        {"..\\evil", false},
        {"\\abs", false},
        {"C:/win", false},
        {"c:evil", false},
        {std::string("a\0b", 3), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ZipReader::isSafeName(String(c.name)), c.safe) << c.name;
        // The same check is reached by class name, so the binding must agree with the C++ call.
        EXPECT_EQ(callStatic("zip.Reader", "isSafeName", String(c.name)).asBool(), c.safe) << c.name;
    }
    EXPECT_FALSE(ZipReader::isSafeName(String()));
}

// Without the UTF-8 flag, other tools read the name's bytes as code page 437.
TEST_F(ZipTest, WriterFlagsUtf8Names) {
    save(path("names.zip"),
         writeArchive(makeArray({storedEntry("caf\xC3\xA9.txt", "accent"), storedEntry("plain.txt", "")})));
    // 0x800 is bit 11 of the general purpose flags, which marks a UTF-8 name; the ASCII name must
    // not carry it.
    EXPECT_EQ(shell("python3 -c \"import zipfile,sys\n"
                    "i = zipfile.ZipFile('names.zip').infolist()\n"
                    "sys.exit(0 if [x.filename for x in i] == ['caf\\u00e9.txt', 'plain.txt'] and "
                    "[x.flag_bits & 0x800 for x in i] == [0x800, 0] else 1)\""),
              0);
}

// More than 65535 entries take the Zip64 end records; with a program in front, the record
// stands before its locator while the offset it gives is off by the program's length.
TEST_F(ZipTest, ReadsZip64EndRecordsAlsoBehindAProgram) {
    // 65537 entries overflow the 16-bit entry counts; only the last entry has content, so it can
    // be checked after the stub shifts every offset.
    ASSERT_EQ(shell("python3 -c \"import zipfile\n"
                    "with zipfile.ZipFile('many.zip', 'w') as z:\n"
                    "    for i in range(65537): z.writestr('f%d' % i, b'' if i < 65536 else b'last')\" && "
                    "(echo '#!/bin/sh'; echo 'exit 0') | cat - many.zip > sfx64.zip"),
              0);
    for (const char* name : {"many.zip", "sfx64.zip"}) {
        auto entries = readArchive(load(path(name)));
        ASSERT_EQ(entries->length(), 65537u) << name;
        EXPECT_EQ(entryAt(entries, 65536).get("fileName").asString(), "f65536") << name;
        EXPECT_EQ(textOf(*ZipReader::unzip(entries->get(65536))), "last") << name;
    }
}
