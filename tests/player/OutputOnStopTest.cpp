// Output to a reader that stops reading, or goes away. A script printing into a full pipe still
// ends at once when the run is stopped (a signal, exit on a script thread), long before the
// signals' forced end (3 s); what the reader then reads is every line written, whole and in
// order. A reader that goes away ends the run with 141, as SIGPIPE would, through its teardown.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "player/PlayerProcess.hpp"
#include "player/PlayerRun.hpp"
#include "support/SanitizerBudget.hpp"
#include "support/WaitUntil.hpp"

namespace fs = std::filesystem;
using player_test::Ending;
using player_test::PlayerProcess;

namespace {

double now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

struct FloodCase {
    const char* on;  // "main" or "thread": where the script prints
    const char* stop;  // "exit" from a script thread, or "" for the signal
    int signal;
    int status;
};

std::vector<std::string> floodEnv(const FloodCase& c, bool socket) {
    std::vector<std::string> env = {"KESTRIN_HEADLESS=1", "KESTRIN_FRAMES=1000000000", std::string("ON=") + c.on};
    if (*c.stop) env.push_back(std::string("STOP=") + c.stop);
    if (socket) env.push_back("SOCKET=1");
    return env;
}

// Every line is the next of the flood, from the first on, and the last one is whole.
void expectWholeLinesInOrder(const std::string& out, const std::string& what) {
    std::istringstream lines(out);
    std::string line;
    long next = 1;
    while (std::getline(lines, line)) {
        if (line == "Lua VM stopped") continue;  // the flood's own end, when there was room for it
        const size_t at = line.rfind(": line ");
        ASSERT_TRUE(line.starts_with("[print ") && at != std::string::npos) << what << ": " << line;
        ASSERT_EQ(line.substr(at + 7), std::to_string(next)) << what;
        ++next;
    }
    EXPECT_TRUE(out.empty() || out.back() == '\n') << what << ": the output ends mid-line";
    EXPECT_GT(next, 1000) << what << ": the pipe never filled";
}

TEST(OutputOnStop, AStopEndsARunPrintingIntoAFullPipe) {
    if (!testsupport::kSignalsReachBusyCode) GTEST_SKIP() << "signals wait for the sanitizer's next intercepted call";
    const FloodCase cases[] = {{"main", "", SIGTERM, 128 + SIGTERM},
                               {"thread", "", SIGINT, 128 + SIGINT},
                               {"main", "", SIGHUP, 128 + SIGHUP},
                               {"main", "exit", 0, 5},
                               {"thread", "exit", 0, 5}};
    for (const FloodCase& c : cases) {
        const std::string what = std::string(c.on) + ", " + (*c.stop ? c.stop : strsignal(c.signal));
        const fs::path bundle = player_test::freshCopy(player_test::kFixtures / "print_flood");
        PlayerProcess player(player_test::kPlayer, bundle, floodEnv(c, false));
        player.leaveOutputUnread();
        testsupport::waitUntil([&] { return player.outputPipeFull(); }, std::chrono::seconds(20), "a full output pipe");
        if (!*c.stop) player.signal(c.signal);
        const double stopped = now();
        Ending e = player.wait(10);
        const double took = now() - stopped;
        fs::remove_all(bundle.parent_path());
        EXPECT_FALSE(e.killedAtLimit) << what;
        EXPECT_EQ(e.status, c.status) << what;
        EXPECT_LT(took, 1.5) << what;
        expectWholeLinesInOrder(e.out, what);
        EXPECT_EQ(e.err, "") << what;
    }
}

// `kestrin ... | head -1`: the reader takes what it wants and leaves; with a socket made first
// too, which has broken pipes fail writes instead of ending the process.
TEST(OutputOnStop, AReaderThatGoesAwayEndsTheRun) {
    if (!testsupport::kSignalsReachBusyCode) GTEST_SKIP() << "signals wait for the sanitizer's next intercepted call";
    for (const auto& [on, socket] : {std::pair{"main", false}, std::pair{"thread", true}}) {
        const std::string what = std::string(on) + (socket ? ", with a socket" : "");
        const fs::path bundle = player_test::freshCopy(player_test::kFixtures / "print_flood");
        PlayerProcess player(player_test::kPlayer, bundle, floodEnv({on, "", 0, 0}, socket));
        ASSERT_TRUE(player.waitForOutput("line 10\n", 20)) << what;
        player.closeOutput();
        const double left = now();
        Ending e = player.wait(10);
        const double took = now() - left;
        fs::remove_all(bundle.parent_path());
        EXPECT_FALSE(e.killedAtLimit) << what;
        EXPECT_EQ(e.signal, 0) << what << ": the process was killed, not ended";
        EXPECT_EQ(e.status, 128 + SIGPIPE) << what;
        EXPECT_LT(took, 1.5) << what;
        EXPECT_EQ(e.err, "") << what;
    }
}

}  // namespace
