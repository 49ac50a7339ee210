// Every blocking call a script can make ends with the run: an exit or restart called on a script
// thread, or a signal, cuts the wait short on the main script and on a script thread alike, and
// the run ends through its own teardown, long before the signals' forced end (3 s). Standard
// input is a pipe the test keeps open and silent (after "12", for the reads that get a part of
// what they ask for); the name service never answers names under ".silent" (a preloaded
// look-up), and child processes never end. A restart's second run finds no child process and
// no descriptor left of the first.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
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

struct StopCase {
    const char* on;  // "main" or "thread"
    const char* stop;  // "exit", "restart", or "" for the signal
    int status;
    int signal = SIGTERM;
};

// True while `pid` names a process that has not ended.
bool running(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return false;
    const size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

// One wait under one way the run ends: it ends through the run's teardown, at once, and leaves
// no child process of the script running.
void expectEndsWithTheRun(const char* wait, const StopCase& c) {
    const std::string what = std::string(wait) + " on " + c.on + ", " + (*c.stop ? c.stop : strsignal(c.signal));
    const fs::path bundle = player_test::freshCopy(player_test::kFixtures / "waits_on_stop");
    ASSERT_EQ(::mkfifo((bundle / "silent.fifo").c_str(), 0600), 0);
    std::vector<std::string> env = {"KESTRIN_HEADLESS=1", "KESTRIN_FRAMES=1000000000", std::string("WAIT=") + wait,
                                    std::string("WAIT_ON=") + c.on,
                                    std::string("LD_PRELOAD=") + player_test::kSilentResolver.string()};
    if (const char* asan = player_test::preloadAllowedUnderAsan()) env.push_back(asan);
    if (*c.stop) env.push_back(std::string("STOP=") + c.stop);
    PlayerProcess player(player_test::kPlayer, bundle, env);
    if (std::string(wait).ends_with("Pieces") && std::string(wait).starts_with("stdin")) player.send("12");
    ASSERT_TRUE(player.waitForOutput(*c.stop ? "stopping" : "waiting", 20)) << what;
    if (!*c.stop) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));  // into the wait
        player.signal(c.signal);
    }
    const double stopped = now();
    Ending e = player.wait(10);
    const double took = now() - stopped;
    std::ifstream childNumber(bundle / "child.pid");
    pid_t child = 0;
    if (childNumber >> child) {
        testsupport::waitUntil([&] { return !running(child); }, std::chrono::milliseconds(500), "the child to end");
        EXPECT_FALSE(running(child)) << what << ": the script's child process outlived the run";
    }
    fs::remove_all(bundle.parent_path());
    EXPECT_FALSE(e.killedAtLimit) << what;
    EXPECT_EQ(e.status, c.status) << what;
    EXPECT_LT(took, 2.5) << what;
    EXPECT_EQ(e.out.find("the wait returned"), std::string::npos) << what << ": " << e.out;
    EXPECT_EQ(e.out.find("Call after termination"), std::string::npos) << what << ": " << e.out;
    EXPECT_EQ(e.out.find("traceback"), std::string::npos) << what << ": " << e.out;
    if (std::string(c.stop) == "restart") {
        // A thread's own wake-up for socket waits stays with it (the main thread's, from "select").
        const bool childToo = std::string(wait).rfind("popen", 0) == 0 || std::string(wait) == "execute";
        EXPECT_NE(e.out.find(childToo ? "second run\tchild left: false\tdescriptors left: 0\n" : "second run"),
                  std::string::npos)
            << what << ": " << e.out;
    }
    // The page server says on standard error where it starts; nothing else may come there.
    std::string err = e.err;
    if (err.starts_with("Starting webserver: ")) err.erase(0, err.find('\n') + 1);
    EXPECT_EQ(err, "") << what;
}

// Each wait on the main script and on a script thread, under each way a run ends.
void expectEachEndsWithTheRun(const std::vector<const char*>& waits) {
    const std::set<std::string> restartedToo = {"sleep",      "select",    "fifoOpen", "fifoOpenToWrite",
                                                "popenClose", "popenRead", "execute"};
    const StopCase stops[] = {
        {"main", "exit", 5}, {"main", "", 128 + SIGTERM}, {"thread", "exit", 5}, {"main", "restart", 4}};
    for (const char* wait : waits)
        for (const StopCase& c : stops) {
            // Restarts take the same path as exits: a few waits stand for the rest.
            if (std::string(c.stop) == "restart" && !restartedToo.count(wait)) continue;
            expectEndsWithTheRun(wait, c);
        }
}

TEST(WaitsOnStop, EveryWaitEndsWithTheRun) {
    if (!testsupport::kSignalsReachBusyCode) GTEST_SKIP() << "signals wait for the sanitizer's next intercepted call";
    expectEachEndsWithTheRun({"sleep",
                              "message",
                              "accept",
                              "read",
                              "select",
                              "http",
                              "tls",
                              "stdin",
                              "stdinLines",
                              "stdinNumber",
                              "stdinCount",
                              "stdinAll",
                              "fifo",
                              "fifoContent",
                              "fifoLinePieces",
                              "fifoLinesPieces",
                              "fifoOpen",
                              "fifoOpenToWrite",
                              "fifoLinesByName",
                              "fifoAsInput",
                              "fifoAsOutput",
                              "fifoNumber",
                              "fifoCount",
                              "fifoAll",
                              "fifoNumberPieces",
                              "fifoCountPieces",
                              "fifoAllPieces",
                              "fifoWriteFull",
                              "lookup",
                              "connectByName",
                              "httpByName",
                              "popenClose",
                              "popenRead",
                              "execute"});
}

// Reads of standard input that get a part of what they ask for, and a module whose file is a FIFO.
TEST(WaitsOnStop, PartReadsAndModuleSearchesEndWithTheRun) {
    if (!testsupport::kSignalsReachBusyCode) GTEST_SKIP() << "signals wait for the sanitizer's next intercepted call";
    expectEachEndsWithTheRun({"stdinNumberPieces", "stdinCountPieces", "stdinAllPieces", "stdinMixedPieces",
                              "stdinLinesPieces", "requireFifo"});
}

// Finalizers run with the script's hooks off; a stop still ends one that never ends, in a
// collection and in the close of the state.
TEST(WaitsOnStop, FinalizersThatNeverEndEndWithTheRun) {
    if (!testsupport::kSignalsReachBusyCode) GTEST_SKIP() << "signals wait for the sanitizer's next intercepted call";
    expectEachEndsWithTheRun({"finalizerAtClose"});
    // A finalizer busy on the main script holds its VM as busy code does: an exit called on a
    // thread, by a function of that VM, waits for it; signals and a thread's own end do not.
    const StopCase stops[] = {{"main", "", 128 + SIGTERM}, {"thread", "", 128 + SIGHUP, SIGHUP}, {"thread", "exit", 5}};
    for (const StopCase& c : stops) expectEndsWithTheRun("finalizer", c);
}

// Busy code and a run waiting in its loop with work still going on, on the main script and on a
// script thread, under each signal that ends a run: SIGINT, SIGTERM and SIGHUP take turns.
TEST(WaitsOnStop, EachSignalEndsBusyCodeAndWorkStillGoingOn) {
    if (!testsupport::kSignalsReachBusyCode) GTEST_SKIP() << "signals wait for the sanitizer's next intercepted call";
    const int signals[] = {SIGINT, SIGHUP, SIGTERM};
    int turn = 0;
    for (const char* wait : {"spin", "coroutines", "timerLoop", "sound", "sqliteBusy", "pageMidRequest", "accept"})
        for (const char* on : {"main", "thread"}) {
            const int signal = signals[turn++ % 3];
            expectEndsWithTheRun(wait, {on, "", 128 + signal, signal});
        }
}

// A loader gives its name look-up up when it is closed and when its run ends: the load ends within
// a few frames, not at the look-up's time limit (10 s), and a signal ends the run as quickly.
TEST(WaitsOnStop, ALoadLookingUpANameEndsWithItsLoaderOrItsRun) {
    if (!testsupport::kSignalsReachBusyCode) GTEST_SKIP() << "signals wait for the sanitizer's next intercepted call";
    const std::string silentNameService = std::string("LD_PRELOAD=") + player_test::kSilentResolver.string();
    for (const std::string end : {"close", "restart", "signal"}) {
        const fs::path bundle = player_test::freshCopy(player_test::kFixtures / "loader_lookup");
        std::vector<std::string> env = {"KESTRIN_HEADLESS=1", "KESTRIN_FRAMES=1000000000", "END=" + end,
                                        silentNameService};
        if (const char* asan = player_test::preloadAllowedUnderAsan()) env.push_back(asan);
        PlayerProcess player(player_test::kPlayer, bundle, env);
        ASSERT_TRUE(player.waitForOutput("ending", 20)) << end;
        const double ending = now();
        if (end == "signal") player.signal(SIGTERM);
        else EXPECT_TRUE(player.waitForOutput("load ended", 15)) << end;
        const double loadEnded = now() - ending;
        Ending e = player.wait(10);
        const double ended = now() - ending;
        fs::remove_all(bundle.parent_path());
        EXPECT_FALSE(e.killedAtLimit) << end;
        EXPECT_EQ(e.status, end == "signal" ? 128 + SIGTERM : 7) << end;
        EXPECT_LT(end == "signal" ? ended : loadEnded, 1.0) << end;
        EXPECT_EQ(e.err, "") << end;
    }
}

}  // namespace
