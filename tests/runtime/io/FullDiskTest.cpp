// Writes onto a disk that takes no more. A child process gets a 64 KB tmpfs in a mount namespace
// of its own where the system allows one, else a 64 KB file-size limit with SIGXFSZ ignored; the
// small disk and the limit stay in the child. /dev/full serves the writes that fit in a buffer.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "IoTestSupport.hpp"
#include "runtime/codec/ZipWriter.hpp"
#include "runtime/core/Containers.hpp"
#include "runtime/io/Date.hpp"
#include "runtime/io/File.hpp"

using namespace rt;
using iotest::errorText;

namespace {

constexpr size_t kRoom = 64 * 1024;

class FullDisk : public iotest::TempDir {
protected:
    // Runs `checks` in a child that sees dir_ as a full-size-limited place; `reason` is the
    // system's text for the limit it got.
    void inChild(const std::function<void(const std::string& reason)>& checks) {
        std::fflush(nullptr);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            checks(limitWrites());
            std::fflush(nullptr);
            ::_exit(::testing::Test::HasFailure() ? 1 : 0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the checks in the child failed";
    }

    std::string limitWrites() {
        const std::string size = "size=" + std::to_string(kRoom);
        if (::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
            ::mount("tmpfs", dir_.c_str(), "tmpfs", 0, size.c_str()) == 0)
            return "No space left on device";
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{kRoom, kRoom};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        return "File too large";
    }

    std::vector<std::string> names() const {
        std::vector<std::string> found;
        for (const auto& e : std::filesystem::directory_iterator(dir_)) found.push_back(e.path().filename().string());
        return found;
    }
};

const std::string kBlock(100 * 1024, 'x');

TEST_F(FullDisk, StreamWritesFailAndStayFailed) {
    inChild([&](const std::string& reason) {
        const std::string expected = "Could not write " + dir_ + "/big: " + reason;
        auto out = File::write(path("big"));
        std::string first;
        for (int i = 0; i < 3 && first.empty(); ++i) first = errorText([&] { out->writeString(String(kBlock)); });
        EXPECT_EQ(first, expected) << "300 KB into 64 KB of room";
        // Broken for good: nothing more is buffered for a later flush.
        EXPECT_EQ(errorText([&] { out->writeString(String("more")); }), expected);
        EXPECT_EQ(errorText([&] { out->writeByte('x'); }), expected);
        EXPECT_EQ(errorText([&] { out->flush(); }), expected);
        EXPECT_EQ(errorText([&] { out->seek(0, FileSeek::SeekBegin); }), expected);
        EXPECT_EQ(errorText([&] { out->close(); }), "") << "reported once";
        EXPECT_LE(std::filesystem::file_size(dir_ + "/big"), kRoom);
    });
}

TEST_F(FullDisk, SavesThatDoNotFitKeepTheOldFile) {
    inChild([&](const std::string& reason) {
        const std::string big(3 * kBlock.size(), 'n');
        const std::vector<std::pair<const char*, std::function<void()>>> saves = {
            {"saveContent", [&] { File::saveContent(path("keep"), String(big)); }},
            {"saveBytes", [&] { File::saveBytes(path("keep"), Bytes(big.data(), big.size())); }},
        };
        File::saveContent(path("keep"), "old content");
        for (const auto& [name, save] : saves) {
            EXPECT_EQ(errorText(save), "Could not write file " + dir_ + "/keep: " + reason) << name;
            EXPECT_TRUE(File::getContent(path("keep")) == String("old content"))
                << name << ": the old content survives";
            EXPECT_EQ(names(), std::vector<std::string>{"keep"}) << name << ": the new file is removed";
        }
    });
}

// Writes small enough for stdio's buffer fail at close, the last point that can still tell.
TEST_F(FullDisk, BufferedWritesFailAtClose) {
    const std::string expected = "Could not write /dev/full: No space left on device";
    auto out = File::write(String("/dev/full"));
    out->writeString(String("hello"));
    EXPECT_EQ(errorText([&] { out->close(); }), expected);
    EXPECT_EQ(errorText([&] { out->close(); }), "") << "closed, even though it failed";

    auto archive = File::write(String("/dev/full"));
    auto entry = makeAnon({{"fileName", "a.txt"},
                           {"fileSize", 5},
                           {"fileTime", make<Date>(2021, 5, 15, 13, 45, 30)},
                           {"compressed", false},
                           {"dataSize", 5},
                           {"data", make<Bytes>("hello", 5)},
                           {"crc32", Dynamic()},
                           {"extraFields", Dynamic()}});
    std::string failure = errorText([&] { ZipWriter(archive).write(Dynamic(makeArray({entry}))); });
    if (failure.empty()) failure = errorText([&] { archive->close(); });
    EXPECT_EQ(failure, expected) << "a zip Writer onto the stream";
}

}  // namespace
