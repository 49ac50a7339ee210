// A file database is in write-ahead logging while this process has it open, and one plain
// rollback-journal file once the last connection closed it, so that it opens where nothing may
// be written.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "../TempDir.hpp"
#include "app/db/Sqlite.hpp"
#include "runtime/core/Error.hpp"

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

int count(const rt::Ref<SqliteConnection>& db) { return int(db->request(String("SELECT count(*) FROM t"))->getIntResult(0)); }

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

// Another process reading the file keeps it in the log: the close works all the same, at once,
// and the next last close of a connection puts the file back.
TEST_F(JournalAtRest, AFileAnotherProcessHasOpenStaysInTheLog) {
    auto db = Sqlite::open(String(file));
    db->request(String("CREATE TABLE t (n INTEGER)"));
    db->request(String("INSERT INTO t VALUES (1), (2)"));
    int toChild[2], toParent[2];
    ASSERT_EQ(::pipe(toChild), 0);
    ASSERT_EQ(::pipe(toParent), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        auto reader = Sqlite::open(String(file));
        reader->request(String("BEGIN"));
        const char reading = count(reader) == 2 ? 'y' : 'n';
        char go = 0;
        const bool told = ::write(toParent[1], &reading, 1) == 1 && ::read(toChild[0], &go, 1) == 1;
        reader->close();
        ::_exit(told ? 0 : 1);
    }
    char reading = 0;
    ASSERT_EQ(::read(toParent[0], &reading, 1), 1);
    EXPECT_EQ(reading, 'y');
    EXPECT_NO_THROW(db->close());
    EXPECT_EQ(formatVersion(file), 2);
    ASSERT_EQ(::write(toChild[1], "g", 1), 1);
    int status = 0;
    ::waitpid(pid, &status, 0);
    for (int fd : {toChild[0], toChild[1], toParent[0], toParent[1]}) ::close(fd);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    auto again = Sqlite::open(String(file));
    EXPECT_EQ(count(again), 2);
    again->close();
    EXPECT_EQ(formatVersion(file), 1);
}

}  // namespace
