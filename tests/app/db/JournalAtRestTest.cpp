// A file database is in write-ahead logging while this process has it open, and one plain
// rollback-journal file once the last connection closed it, so that it opens where nothing may
// be written.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <cstdio>

#include <filesystem>
#include <fstream>

#include "../TempDir.hpp"
#include "app/db/Sqlite.hpp"

using namespace kestrin::db;
using rt::String;
namespace fs = std::filesystem;

namespace {

std::string journalMode(const rt::Ref<SqliteConnection>& db) {
    return rt::toString(db->request(String("PRAGMA journal_mode"))->getResult(0)).str();
}

// The file format byte of the header: 1 for a rollback journal, 2 for write-ahead logging.
int formatVersion(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    char header[20] = {};
    in.read(header, sizeof header);
    return header[18];
}

int count(const rt::Ref<SqliteConnection>& db) {
    return int(db->request(String("SELECT count(*) FROM t"))->getIntResult(0));
}

// Runs `body` in a child process and gives its exit status (-1 when it did not exit).
template <class Body>
int inChild(Body&& body) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        int status = 100;
        try {
            status = body();
        } catch (...) {
            status = 101;
        }
        ::_exit(status);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The rows of t, read by a process that may not write to the file's folder: an unprivileged
// user when this one is root, whom a folder's mode does not stop.
int countFromReadOnlyFolder(const std::string& folder, const std::string& file) {
    fs::permissions(fs::path(folder).parent_path(), fs::perms::others_exec, fs::perm_options::add);
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    const int rows = inChild([&] {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return 102;
        auto db = Sqlite::open(String(file));
        const int n = count(db);
        db->close();
        return n;
    });
    fs::permissions(folder, fs::perms::owner_all);
    return rows;
}

class JournalAtRest : public ::testing::Test {
protected:
    TempDir dir;
    const std::string folder = dir.file("data");
    const std::string file = folder + "/app.db";
    void SetUp() override { fs::create_directory(folder); }
};

TEST_F(JournalAtRest, WriteAheadWhileOpenAPlainFileOnceTheLastConnectionClosed) {
    auto first = Sqlite::open(String(file));
    auto second = Sqlite::open(String(file));
    first->request(String("CREATE TABLE t (n INTEGER)"));
    first->request(String("INSERT INTO t VALUES (1), (2), (3)"));
    EXPECT_EQ(journalMode(first), "wal");
    first->close();
    EXPECT_EQ(journalMode(second), "wal") << "another connection of this process still has it open";
    EXPECT_EQ(count(second), 3);
    second->close();

    EXPECT_EQ(formatVersion(file), 1);
    EXPECT_FALSE(fs::exists(file + "-wal"));
    EXPECT_FALSE(fs::exists(file + "-shm"));
    EXPECT_EQ(countFromReadOnlyFolder(folder, file), 3);

    auto again = Sqlite::open(String(file));
    EXPECT_EQ(journalMode(again), "wal");
    again->close();
}

// The last close rolls back what was not committed, as any close does, and keeps what was.
TEST_F(JournalAtRest, ALastCloseInsideATransactionKeepsWhatWasCommitted) {
    auto db = Sqlite::open(String(file));
    db->request(String("CREATE TABLE t (n INTEGER)"));
    db->request(String("INSERT INTO t VALUES (1)"));
    db->startTransaction();
    db->request(String("INSERT INTO t VALUES (2)"));
    EXPECT_NO_THROW(db->close());
    EXPECT_EQ(formatVersion(file), 1);
    EXPECT_EQ(countFromReadOnlyFolder(folder, file), 1);
}

// Another process reading the file keeps it in the log: the close works all the same, and the
// next last close of a connection puts the file back.
TEST_F(JournalAtRest, AFileAnotherProcessHasOpenStaysInTheLog) {
    auto db = Sqlite::open(String(file));
    db->request(String("CREATE TABLE t (n INTEGER)"));
    db->request(String("INSERT INTO t VALUES (1), (2)"));
    // The shell of SQLite holds a read transaction and says so with a marker file.
    const std::string marker = dir.file("reading");
    FILE* reader = ::popen(("sqlite3 '" + file + "' > /dev/null").c_str(), "w");
    ASSERT_NE(reader, nullptr);
    std::fprintf(reader, "BEGIN;\nSELECT count(*) FROM t;\n.shell touch '%s'\n", marker.c_str());
    std::fflush(reader);
    for (int i = 0; i < 1000 && !fs::exists(marker); ++i) ::usleep(10000);
    ASSERT_TRUE(fs::exists(marker)) << "the other process did not start reading";
    EXPECT_NO_THROW(db->close());
    EXPECT_EQ(formatVersion(file), 2);
    ::pclose(reader);

    auto again = Sqlite::open(String(file));
    EXPECT_EQ(count(again), 2);
    again->close();
    EXPECT_EQ(formatVersion(file), 1);
}

}  // namespace
