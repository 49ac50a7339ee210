/*
 * Tests the static File calls and the streams they open, each in a fresh scratch folder from
 * iotest::TempDir. Whole-file loads and saves are checked for exact content, clear error texts,
 * and keeping the old file's mode and links. The stream tests walk seek, tell, eof and close
 * through known positions. File::maxReadBytes is a static shared by every test, so each test that
 * changes it keeps the old value and puts it back at the end. FIFOs made with mkfifo and devices
 * under /dev stand for sources with no end or no other side.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "IoTestSupport.hpp"
#include "runtime/core/Class.hpp"
#include "runtime/io/File.hpp"

using namespace rt;
using iotest::errorText;

namespace {

using File_ = iotest::TempDir;

TEST_F(File_, ContentAndBytesRoundTripWithNulBytes) {
    // The length argument keeps the NUL inside the string, so the round trip shows that neither
    // save nor load stops at it.
    String text("a\0b\nc", 5);
    File::saveContent(path("t.txt"), text);
    EXPECT_EQ(File::getContent(path("t.txt")), text);
    File::saveBytes(path("b.bin"), *Bytes::ofHex("00ff10"));
    EXPECT_EQ(File::getBytes(path("b.bin"))->toHex(), "00ff10");
    // An empty file reads back as an empty string, not as an error.
    File::saveContent(path("empty"), "");
    EXPECT_EQ(File::getContent(path("empty")), "");
}

TEST_F(File_, FailuresAreClearTexts) {
    // Each pair is a call and a part of its error text; the first case also pins the form "Could
    // not read file <path>: <reason>".
    const std::vector<std::pair<std::function<void()>, std::string>> cases = {
        {[&] { File::getContent(path("missing")); }, "Could not read file " + dir_ + "/missing: No such file"},
        {[&] { File::getBytes(path("missing")); }, "Could not read file"},
        {[&] { File::read(path("missing")); }, "Could not read file"},
        {[&] { File::getContent(String(dir_)); }, "Is a directory"},
        {[&] { File::saveContent(path("no/such/dir.txt"), "x"); }, "Could not write file"},
        {[&] { File::copy(path("missing"), path("copy")); }, "Could not read file"},
        {[&] { File::getContent(String()); }, "Invalid path: null"},
        {[&] { File::saveContent(path(std::string("a\0b", 3)), "x"); }, "Invalid path: contains a NUL byte"},
    };
    for (const auto& [fn, expected] : cases)
        EXPECT_NE(errorText(fn).find(expected), std::string::npos) << errorText(fn);
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/a"));  // the NUL path was not cut short to "a"
}

TEST_F(File_, SeekTellAndEofOnInput) {
    File::saveContent(path("s"), "0123456789");
    auto in = File::read(path("s"));
    struct Step {
        int64_t offset;
        FileSeek origin;
        int64_t tellAfter;
        int next;
    };
    // Traced on "0123456789": 3 from the start gives 3, and reading '3' moves to 4. Then 2 on
    // gives 6, and the read moves to 7. Then -1 from the end of 10 gives 9, and the read moves to
    // 10. Finally -9 from the current 10 gives 1, and reading '1' leaves the position at 2.
    const Step steps[] = {{3, FileSeek::SeekBegin, 3, '3'},
                          {2, FileSeek::SeekCur, 6, '6'},
                          {-1, FileSeek::SeekEnd, 9, '9'},
                          {-9, FileSeek::SeekCur, 1, '1'}};
    for (const auto& s : steps) {
        in->seek(s.offset, s.origin);
        EXPECT_EQ(in->tell(), s.tellAfter);
        EXPECT_EQ(in->readByte(), s.next);
    }
    EXPECT_FALSE(in->eof());
    // From position 2 the rest is "23456789"; after it eof turns true and one more readByte throws
    // Eof.
    EXPECT_EQ(in->readAll()->toString(), "23456789");
    EXPECT_TRUE(in->eof());
    EXPECT_TRUE(iotest::throwsEof([&] { in->readByte(); }));
    // A position before the start is refused with an error rather than clamped to zero.
    EXPECT_NE(errorText([&] { in->seek(-100, FileSeek::SeekBegin); }).find("Could not seek"), std::string::npos);
    in->close();
    // A second close is accepted; only a read after close reports that the file is closed.
    in->close();
    EXPECT_NE(errorText([&] { in->readByte(); }).find("File is closed"), std::string::npos);
}

TEST_F(File_, AppendWritesAtTheEndAndUpdateInPlace) {
    File::saveContent(path("log"), "one\n");
    auto out = File::append(path("log"));
    out->writeString("two\n");
    out->seek(0, FileSeek::SeekBegin);  // appending ignores the position
    out->writeString("three\n");
    out->close();
    EXPECT_EQ(File::getContent(path("log")), "one\ntwo\nthree\n");

    auto up = File::update(path("log"));
    up->seek(4, FileSeek::SeekBegin);
    up->writeString("TWO");
    // Writing three bytes at position 4 leaves the position at 4 + 3 = 7, and the bytes after them
    // stay, as update does not truncate.
    EXPECT_EQ(up->tell(), 7);
    up->close();
    EXPECT_EQ(File::getContent(path("log")), "one\nTWO\nthree\n");

    auto fresh = File::update(path("new"));  // made when missing
    fresh->writeByte('x');
    fresh->close();
    EXPECT_EQ(File::getContent(path("new")), "x");

    auto w = File::write(path("log"));  // write truncates
    // The int is written low byte first, so 0x41424344 lands as 0x44, 0x43, 0x42, 0x41 and reads
    // back as "DCBA".
    w->writeInt32(0x41424344);
    // Without the flush the bytes could still sit in the stream's buffer, and the separate
    // getContent read would not see them.
    w->flush();
    EXPECT_EQ(File::getContent(path("log")), "DCBA");
    w->close();
}

TEST_F(File_, CopyIncludingOntoItself) {
    // 50000 bytes of one letter, so any part lost or cut off shows up as a different string.
    std::string big(50000, 'k');
    File::saveContent(path("src"), String(big));
    File::copy(path("src"), path("dst"));
    EXPECT_EQ(File::getContent(path("dst")).str(), big);
    // A copy that opened its target for writing, and so emptied it, before reading the source
    // would leave src empty here.
    File::copy(path("src"), path("src"));
    EXPECT_EQ(File::getContent(path("src")).str(), big);
}

// A device has no end: reading one whole stops at the read limit instead of taking all memory,
// and a copy of one leaves the target as it was.
TEST_F(File_, ReadsOfAnEndlessSourceStopAtTheReadLimit) {
    // maxReadBytes is static, so the old value is kept here and restored at the end for the other
    // tests.
    const int saved = File::maxReadBytes;
    // 1 << 20 is 1048576 bytes, the number that the whole-file error texts below expect.
    File::maxReadBytes = 1 << 20;
    File::saveContent(path("kept"), "kept");
    const std::vector<std::pair<std::function<void()>, std::string>> cases = {
        {[] { File::getBytes("/dev/zero"); },
         "Could not read file /dev/zero: more than the read limit of 1048576 bytes"},
        {[] { File::getContent("/dev/zero"); }, "more than the read limit"},
        {[&] { File::copy("/dev/zero", path("kept")); }, "more than the read limit"},
        {[] { File::read("/dev/zero")->readAll(); }, "Read limit exceeded (more than 1048576 bytes)"},
        {[] { File::read("/dev/zero")->readLine(); }, "Read limit exceeded"},
        {[] { File::read("/dev/zero")->readUntil('x'); }, "Read limit exceeded"},
        {[] { File::read("/dev/zero")->read(2 << 20); }, "Read limit exceeded"},
    };
    for (const auto& [fn, expected] : cases)
        EXPECT_NE(errorText(fn).find(expected), std::string::npos) << errorText(fn);
    // After the failed copy from /dev/zero, the target still holds its old content.
    EXPECT_EQ(File::getContent(path("kept")), "kept");

    // A regular file above the limit is refused before it is read; zero turns the limit off.
    File::saveContent(path("big"), String(std::string((1 << 20) + 1, 'b')));
    EXPECT_NE(errorText([&] { File::getBytes(path("big")); }).find("more than the read limit"), std::string::npos);
    File::copy(path("big"), path("copy"));  // a file of known size copies whole
    File::maxReadBytes = 0;
    // With the limit at zero, the file one byte over the old limit loads whole.
    EXPECT_EQ(File::getBytes(path("copy"))->length(), (1 << 20) + 1);
    // Off still stops a device where a value's int length would wrap.
    EXPECT_EQ(File::readLimit(), size_t(INT32_MAX));
    // A stream opened with the limit off reports the same INT32_MAX cap as its gathering limit.
    EXPECT_EQ(File::read("/dev/zero")->gatherLimit(), size_t(INT32_MAX));
    File::maxReadBytes = saved;
}

// The loaders' read takes regular files only, within the limit, and refuses the rest unread.
TEST_F(File_, RegularReadsRefuseDevicesFoldersAndPipes) {
    ASSERT_EQ(mkfifo(path("pipe").c_str(), 0600), 0);
    File::saveContent(path("big"), String(std::string(4097, 'b')));
    // exchange sets 4096 and returns the old limit in one step.
    const int saved = File::maxReadBytes.exchange(4096);
    // Each path comes with the full error text expected. A file that is not regular is refused by
    // naming its type, and big is one byte over the 4096 limit.
    const std::pair<std::string, std::string> cases[] = {
        {"/dev/zero", "Could not read file /dev/zero: a character device, not a regular file"},
        {dir_, "Could not read file " + dir_ + ": a folder, not a regular file"},
        {path("pipe").str(), "Could not read file " + path("pipe").str() + ": a pipe, not a regular file"},
        {path("big").str(), "Could not read file " + path("big").str() + ": more than the read limit of 4096 bytes"},
        {path("missing").str(), "Could not read file " + path("missing").str() + ": No such file or directory"},
        {std::string("a\0b", 3), "Invalid path: contains a NUL byte"},
    };
    for (const auto& [file, expected] : cases)
        EXPECT_EQ(errorText([&] { File::getRegularBytes(String(file)); }), expected);
    File::maxReadBytes = saved;
    // With the old limit back, the same 4097-byte file loads whole.
    EXPECT_EQ(File::getRegularBytes(path("big"))->length(), 4097);
}

// Opening a pipe never waits for the other end: with no writer it reads as empty, with no
// reader a write fails at once.
TEST_F(File_, APipeWithoutItsOtherEndNeitherHangsNorWaits) {
    ASSERT_EQ(mkfifo(path("pipe").c_str(), 0600), 0);
    // With no writer, the FIFO opens at once and reads as empty rather than waiting for one.
    EXPECT_EQ(File::getContent(path("pipe")), "");
    EXPECT_EQ(File::read(path("pipe"))->readAll()->length(), 0);
    // Each call opens the FIFO for writing. With no reader, the open fails at once with the
    // system's "No such device or address" text.
    for (const auto& fn :
         std::vector<std::function<void()>>{[&] { File::write(path("pipe")); }, [&] { File::append(path("pipe")); },
                                            [&] { File::saveContent(path("pipe"), "x"); }})
        EXPECT_NE(errorText(fn).find("No such device or address"), std::string::npos) << errorText(fn);
}

// A save replaces the file whole through a fresh one beside it; what the old file was besides
// its content stays.
TEST_F(File_, SavesReplaceTheContentAndKeepTheFile) {
    File::saveContent(path("mode"), "old");
    ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);
    ASSERT_EQ(::chmod((dir_ + "/mode").c_str(), 0640), 0);
    // The second save goes through a fresh file, yet the mode 0640 set on the old one is still
    // there afterwards.
    File::saveContent(path("mode"), "new");
    struct stat st {};
    ASSERT_EQ(::stat((dir_ + "/mode").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    std::filesystem::create_symlink(dir_ + "/mode", dir_ + "/link");
    // Saving through the link writes into the file it points at; the link itself is not replaced
    // by a plain file.
    File::saveBytes(path("link"), *Bytes::ofHex("6c696e6b"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir_ + "/link")) << "the link stays, its target gets the content";
    EXPECT_EQ(File::getContent(path("mode")), "link");

    File::copy(path("mode"), path("copy"));
    EXPECT_EQ(File::getContent(path("copy")), "link");
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir_)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"copy", "link", "mode"})) << "no fresh file left behind";

    // A device is written in place, never replaced by a plain file.
    File::saveContent(String("/dev/null"), "gone");
    // After the save, /dev/null is still a character device.
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
}

TEST_F(File_, ReachableByNameWithFileSeekValues) {
    Class* file = Class::resolve("sys.io.File");
    Class* seek = Class::resolve("sys.io.FileSeek");
    ASSERT_TRUE(file && seek);
    Dynamic cls(file);
    callMethod(cls, "saveContent", std::vector<Dynamic>{path("r"), "hello"});
    // Dynamic() fills read's optional second argument with null.
    Dynamic in = callMethod(cls, "read", std::vector<Dynamic>{path("r"), Dynamic()});
    // FileSeek values come from the enum class as fields. -2 from the end of the five bytes of
    // "hello" puts the position at 3, so readLine gives "lo" and reaches the end of the input.
    callMethod(in, "seek", std::vector<Dynamic>{-2, getField(Dynamic(seek), "SeekEnd")});
    EXPECT_EQ(callMethod(in, "tell", {}).asInt(), 3);
    EXPECT_EQ(callMethod(in, "readLine", {}).asString(), "lo");
    EXPECT_TRUE(callMethod(in, "eof", {}).asBool());
    // A string where a FileSeek value is expected throws, as does a string given to saveBytes in
    // place of bytes below.
    EXPECT_NE(errorText([&] { callMethod(in, "seek", std::vector<Dynamic>{0, "nowhere"}); }), "");
    callMethod(in, "close", {});
    EXPECT_NE(errorText([&] { callMethod(cls, "saveBytes", std::vector<Dynamic>{path("x"), "not bytes"}); }), "");
    for (const char* name :
         {"getContent", "saveContent", "getBytes", "saveBytes", "read", "write", "append", "update", "copy"})
        EXPECT_NE(file->findStatic(name), nullptr) << name;
    for (const char* name : {"SeekBegin", "SeekCur", "SeekEnd"}) EXPECT_TRUE(seek->hasField(name)) << name;
}

}  // namespace
