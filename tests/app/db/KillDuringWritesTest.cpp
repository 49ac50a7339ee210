// The player killed with SIGKILL while its script writes one database from three threads: the
// file opens intact afterwards and holds every row whose commit the script saw return.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "../TempDir.hpp"

namespace {

// Runs the sqlite3 shell on the file with one statement and gives back everything it printed, or
// an empty string when the shell could not be started.
std::string sqlite(const std::string& file, const std::string& sql) {
    std::string out;
    FILE* p = ::popen(("sqlite3 '" + file + "' '" + sql + "'").c_str(), "r");
    char buf[4096];
    for (size_t n; p && (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    if (p) ::pclose(p);
    return out;
}

// The keys the script printed, from lines "[print @...]:N: <key>".
std::vector<std::string> printedKeys(const std::string& out) {
    std::vector<std::string> keys;
    // Only lines ended by a newline are taken, so a line the pipe has delivered in part is not
    // counted until the rest arrives.
    for (size_t from = 0, end; (end = out.find('\n', from)) != std::string::npos; from = end + 1) {
        const std::string line = out.substr(from, end - from);
        // The key is what follows the last ": ", so "[print @main]:12: a7" gives "a7".
        const size_t at = line.rfind(": ");
        if (line.rfind("[print ", 0) == 0 && at != std::string::npos) keys.push_back(line.substr(at + 2));
    }
    return keys;
}

size_t countPrefix(const std::vector<std::string>& keys, char first) {
    size_t n = 0;
    // Empty keys count for no prefix.
    for (const std::string& k : keys) n += !k.empty() && k[0] == first;
    return n;
}

// Runs the player as a child with stdout on a pipe, collects the keys its script prints, kills it
// with SIGKILL and then checks the file with the sqlite3 shell.
TEST(KillDuringWrites, EveryCommittedRowSurvivesAndTheFileIsIntact) {
    TempDir dir;
    const std::string file = dir.file("kill.db");
    const std::string player = std::string(KESTRIN_BIN_DIR) + "/kestrin";
    const std::string bundle = std::string(KESTRIN_TEST_DIR) + "/fixtures/sqlite_kill";
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    // The child puts its stdout on the pipe's write end, sets the variables the player reads and
    // execs it; 127 is its status when the exec fails.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::dup2(pipeEnds[1], STDOUT_FILENO);
        ::close(pipeEnds[0]);
        ::setenv("KESTRIN_HEADLESS", "1", 1);
        ::setenv("KESTRIN_VIRTUAL_CLOCK", "1", 1);
        ::setenv("KESTRIN_FRAMES", "1000000", 1);
        ::setenv("KILL_DB", file.c_str(), 1);
        ::execl(player.c_str(), player.c_str(), bundle.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(pipeEnds[1]);
    // Killed once each way of writing has committed rows, or after a bounded wait.
    std::string out;
    // Bounds the wait to 20 seconds, whatever the script prints.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    char buf[4096];
    while (std::chrono::steady_clock::now() < deadline) {
        const std::vector<std::string> keys = printedKeys(out);
        // Checked before each read, so output already collected can end the wait: at least 20 keys
        // starting with a, 100 with x and 40 with w.
        if (countPrefix(keys, 'a') >= 20 && countPrefix(keys, 'x') >= 100 && countPrefix(keys, 'w') >= 40) break;
        pollfd ready{pipeEnds[0], POLLIN, 0};
        // A 100 ms poll keeps the deadline checked while the child prints nothing.
        if (::poll(&ready, 1, 100) <= 0) continue;
        const ssize_t n = ::read(pipeEnds[0], buf, sizeof buf);
        // End of file or a read error means the child closed its output, so there is nothing more
        // to wait for.
        if (n <= 0) break;
        out.append(buf, size_t(n));
    }
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // What was printed before the kill is still in the pipe.
    for (ssize_t n; (n = ::read(pipeEnds[0], buf, sizeof buf)) > 0;) out.append(buf, size_t(n));
    ::close(pipeEnds[0]);
    // A child that exited before the kill never had its writes interrupted, so the test stops
    // there and shows the start of its output.
    ASSERT_TRUE(WIFSIGNALED(status)) << "the run ended before the kill: " << out.substr(0, 500);

    // Keys read after the kill are included too, since the pipe still held them.
    const std::vector<std::string> printed = printedKeys(out);
    EXPECT_GE(countPrefix(printed, 'w'), 1u) << "the threads wrote";
    EXPECT_GE(countPrefix(printed, 'x'), 10u) << "transactions were committed";
    // The shell prints exactly "ok" and a newline for a file with no damage.
    EXPECT_EQ(sqlite(file, "PRAGMA integrity_check"), "ok\n");
    std::set<std::string> stored;
    const std::string rows = sqlite(file, "SELECT k FROM t");
    // Each output line of the shell is one stored key.
    for (size_t from = 0, end; (end = rows.find('\n', from)) != std::string::npos; from = end + 1)
        stored.insert(rows.substr(from, end - from));
    size_t missing = 0;
    // Each printed key absent from the table counts once, so one lost commit fails the test.
    for (const std::string& key : printed) missing += stored.count(key) == 0;
    EXPECT_EQ(missing, 0u) << "of " << printed.size() << " committed rows";
}

}  // namespace
