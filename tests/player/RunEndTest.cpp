// How runs end, on the real binary headless under a time limit: exit and restart from any
// thread, with sockets, databases and fonts open, with threads blocked in stdio, with pages
// still running; runaway scripts under signals; the memory of ended threads; and many restarts.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>

#include "kit/app/SnapshotFile.hpp"
#include "player/PlayerProcess.hpp"
#include "player/PlayerRun.hpp"
#include "support/SanitizerBudget.hpp"

namespace fs = std::filesystem;
using player_test::Ending;
using player_test::PlayerProcess;

namespace {

// A fresh copy of a fixture bundle: fixtures write into their own folder.
fs::path freshCopy(const std::string& name) { return player_test::freshCopy(player_test::kFixtures / name); }

struct Played {
    Ending ending;
    fs::path bundle;
    ~Played() { fs::remove_all(bundle); }
};

// On the virtual clock frames run back to back while threads work in real time: the frame
// budget is far beyond any fixture, the time limit is what ends a run that hangs.
std::vector<std::string> headless(bool virtualClock, std::vector<std::string> more = {}) {
    std::vector<std::string> env = {"KESTRIN_HEADLESS=1", "KESTRIN_FRAMES=1000000000"};
    if (virtualClock) env.push_back("KESTRIN_VIRTUAL_CLOCK=1");
    env.insert(env.end(), more.begin(), more.end());
    return env;
}

Ending play(const std::string& fixture, double limit, bool virtualClock = true, std::vector<std::string> env = {}) {
    Played played{{}, freshCopy(fixture)};
    PlayerProcess player(player_test::kPlayer, played.bundle, headless(virtualClock, std::move(env)));
    played.ending = player.wait(limit);
    return played.ending;
}

struct EndCase {
    const char* bundle;
    int status;
    const char* out;
};

TEST(RunEnd, ExitAndRestartEndTheRunCleanly) {
    // The thread exit is played more than once: it crashed in two plays of three before it was
    // mended; the restarts play their race thirty times in one play.
    const EndCase cases[] = {
        // called on a script thread while the main thread draws: the run ends on the main thread
        {"exit_from_thread", 3, ""},
        {"exit_from_thread", 3, ""},
        {"exit_from_thread", 3, ""},
        // the wait for the sockets' users between shutting them down and closing them is no
        // script wait: nothing is printed, and the font, the sockets and the database are gone
        // in the second run
        {"restart_with_socket", 4,
         "[print @/Main.lua]:27: first run\ttrue\n[print @/Main.lua]:32: second run\tfalse\tfiles left open: 0\n"},
        // no timer that a thread started while its run ended ticks into a later run
        {"timers_during_restart", 6, "[print @/Main.lua]:10: last run\n"},
    };
    for (const EndCase& c : cases) {
        // real time for the timers: the virtual clock would run them in bursts
        Ending e = play(c.bundle, 30, std::string(c.bundle) != "timers_during_restart");
        EXPECT_FALSE(e.killedAtLimit) << c.bundle;
        EXPECT_EQ(e.status, c.status) << c.bundle;
        EXPECT_EQ(e.out, c.out) << c.bundle;
        EXPECT_EQ(e.err, "") << c.bundle;
    }
}

// A run that ends itself tears its stage down over the frames after: the snapshot shows the stage
// as the script left it, a square moved on the frame that called exit, or drawn by a start
// script that exited at once.
TEST(RunEnd, TheSnapshotOfARunThatEndsItselfShowsWhatItDrew) {
    const std::string square =
        "local stage = Lib.Media.Display.stage\nlocal s = Lib.Media.Display.Sprite.new()\n"
        "s.graphics:beginFill(0xff0000, 1)\ns.graphics:drawRect(0, 0, 20, 20)\nstage:addChild(s)\n";
    struct Case {
        const char* name;
        std::string script;
        int redX, clearX;
    };
    const Case cases[] = {
        {"on_a_frame",
         square + "local frames = 0\nstage:addEventListener('enterFrame', function()\n  frames = frames + 1\n"
                  "  if frames == 3 then s.x = 40 Lib.Media.System.exit(0) end\nend)\n",
         45, 5},
        {"in_the_start_script", square + "Lib.Media.System.exit(0)\n", 5, 45},
    };
    for (const Case& c : cases) {
        const fs::path bundle = player_test::scriptBundle(c.name, {{"Main.lua", c.script}});
        const fs::path shot =
            fs::temp_directory_path() / (std::string("snapshot_") + c.name + "_" + std::to_string(::getpid()) + ".png");
        player_test::Outcome o = player_test::playHeadless(bundle, 100, "KESTRIN_SNAPSHOT=" + shot.string());
        fs::remove_all(bundle);
        EXPECT_EQ(o.status, 0) << c.name << o.out << o.err;
        nme::Surface image = nme::test::readSnapshot(shot.string());
        fs::remove(shot);
        ASSERT_GT(image.width, 45) << c.name;
        EXPECT_EQ(image.at(c.redX, 5), 0xffff0000u) << c.name;
        EXPECT_NE(image.at(c.clearX, 5), 0xffff0000u) << c.name;
    }
}

// Threads blocked in stdio reads (standard input, a pipe to a child process): the reads end with
// the run, and so does closing the pipe (its child is ended), well inside the bounded wait for
// script threads (5 s).
TEST(RunEnd, ThreadsBlockedInStdioDoNotHoldTheProcess) {
    Ending e = play("exit_while_reading", 30, false);
    EXPECT_FALSE(e.killedAtLimit);
    EXPECT_EQ(e.status, 2);
    EXPECT_LT(e.seconds, 9.0);
}

int freePort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), size);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    ::close(fd);
    return ntohs(address.sin_port);
}

// The whole answer to one request, up to `seconds`.
std::string ask(int port, const std::string& request, double seconds) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    timeval timeout{long(seconds), 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string answer;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::send(fd, request.data(), request.size(), 0) == ssize_t(request.size())) {
        char buffer[4096];
        for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, size_t(n));
    }
    ::close(fd);
    return answer;
}

// A thread waiting to accept on the run's listening socket releases it when the run ends, and
// the socket is closed before the next run starts: that run binds the same port.
TEST(RunEnd, ARestartReleasesAListenersPortAtOnce) {
    const int port = freePort();
    Ending e = play("restart_with_listener", 30, false, {"KESTRIN_TEST_PORT=" + std::to_string(port)});
    EXPECT_FALSE(e.killedAtLimit);
    EXPECT_EQ(e.status, 4);
    EXPECT_EQ(e.out, "[print @/Main.lua]:9: port free\ttrue\n");
    EXPECT_EQ(e.err, "");
}

TEST(RunEnd, APageCutShortByTheEndOfTheRunAnswers503) {
    const int port = freePort();
    Played played{{}, freshCopy("page_during_exit")};
    PlayerProcess player(player_test::kPlayer, played.bundle,
                         headless(false, {"KESTRIN_TEST_PORT=" + std::to_string(port)}));
    ASSERT_TRUE(player.waitForOutput("serving", 20));
    const std::string answer = ask(port, "GET /slow.lua HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n", 15);
    Ending e = player.wait(20);
    EXPECT_EQ(answer.substr(0, 12), "HTTP/1.1 503") << answer;
    EXPECT_EQ(answer.find("partial"), std::string::npos) << answer;
    EXPECT_EQ(e.status, 7);
}

// The first signal stops the VMs where they run: the loop (or the wait for a connection) ends
// with "Lua VM stopped", the run ends with its teardown, and the status tells which signal it was.
TEST(RunEnd, FirstSignalEndsARunawayScript) {
    if (!testsupport::kSignalsReachBusyCode) GTEST_SKIP() << "signals wait for the sanitizer's next intercepted call";
    const std::pair<const char*, std::string> scripts[] = {
        {"loop_at_top", "looping"}, {"loop_in_frame", "looping"}, {"accept_at_top", "waiting"}};
    for (const auto& [bundle, line] : scripts)
        for (int signal : {SIGTERM, SIGINT}) {
            Played played{{}, freshCopy(bundle)};
            PlayerProcess player(player_test::kPlayer, played.bundle, headless(false));
            ASSERT_TRUE(player.waitForOutput(line, 20)) << bundle;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));  // well inside the loop
            player.signal(signal);
            const double sent =
                std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
            Ending e = player.wait(5);
            const double ended =
                std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
            EXPECT_FALSE(e.killedAtLimit) << bundle << " " << signal;
            EXPECT_EQ(e.status, 128 + signal) << bundle;
            EXPECT_LT(ended - sent, 5.0) << bundle;
            EXPECT_EQ(e.out, "[print @/Main.lua]:1: " + line + "\nLua VM stopped\n") << bundle;
        }
}

// A run that does not end after the first signal (a thread waiting in a native call holds the
// wait for script threads) ends 3 s later, or at once on a second signal.
TEST(RunEnd, ARunThatDoesNotEndIsEndedAtOnce) {
    std::vector<std::string> env = headless(false, {"LD_PRELOAD=" + player_test::kStuckCall.string()});
    if (const char* asan = player_test::preloadAllowedUnderAsan()) env.push_back(asan);
    for (bool second : {false, true}) {
        Played played{{}, freshCopy("blocked_reader")};
        PlayerProcess player(player_test::kPlayer, played.bundle, env);
        ASSERT_TRUE(player.waitForOutput("reading", 20));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));  // into the call
        player.signal(SIGTERM);
        if (second) {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            player.signal(SIGINT);
        }
        Ending e = player.wait(6);
        EXPECT_FALSE(e.killedAtLimit);
        EXPECT_EQ(e.status, second ? 128 + SIGINT : 128 + SIGTERM);
        EXPECT_GT(e.seconds, second ? 0.0 : 2.5) << "ended before the forced end: the call was cut";
        EXPECT_LT(e.seconds, second ? 2.5 : 5.0);
    }
}

// The address sanitizer holds freed memory back in a quarantine: what a run gives back shows only
// without it.
std::vector<std::string> freedMemoryGoesBackAtOnce() {
#if defined(__SANITIZE_ADDRESS__)
    const char* given = std::getenv("ASAN_OPTIONS");
    return {std::string("ASAN_OPTIONS=") + (given ? given : "") +
            ":quarantine_size_mb=0:thread_local_quarantine_size_kb=0"};
#else
    return {};
#endif
}

TEST(RunEnd, ScriptThreadsThatEndGiveTheirMemoryBack) {
    Ending e = play("thread_memory", 120, true, freedMemoryGoesBackAtOnce());
    long before = 0, after = 0;
    ASSERT_EQ(std::sscanf(e.out.c_str(), "[print @/Main.lua]:%*d: rss %ld %ld", &before, &after), 2) << e.out;
    EXPECT_EQ(e.status, 0);
    if (testsupport::kPeaksPerItemMeasurable) {
        EXPECT_LT(after - before, testsupport::memoryBudget(6 * 1024))
            << "kB of resident memory grown over 2,000 threads";
    }
}

TEST(RunEnd, TwoHundredRestartsLeaveNothingBehind) {
    Ending e = play("restart_stress", 150);
    EXPECT_FALSE(e.killedAtLimit);
    EXPECT_EQ(e.status, 0);
    EXPECT_NE(e.out.find("left over after 198 runs: 0 threads, 0 files\n"), std::string::npos) << e.out.substr(0, 2000);
    EXPECT_EQ(e.out.find("Call after termination"), std::string::npos);
    EXPECT_EQ(e.err, "");
}

}  // namespace
