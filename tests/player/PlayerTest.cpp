// The player binary on small bundles: its standard output, standard error and exit status.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "PlayerProcess.hpp"
#include "PlayerRun.hpp"

namespace {

using namespace player_test;

struct FixtureCase {
    const char* bundle;
    int status;
    const char* out;
};

TEST(Player, LuaFixtures) {
    const FixtureCase cases[] = {
        // print: the caller's chunk and line, arguments joined by tabs, nil spelt out
        {"printing", 0,
         "[print @/Main.lua]:1: 1\tnil\tx\n[print @/Main.lua]:2: \n[print @/Main.lua]:3: nil\n"
         "[print @/Main.lua]:4: 1.5\ttrue\ta\tb\n"},
        // "/" modules load once, nothing returned is stored as true, other names go to the
        // library, and a syntax error names the module's line once (an uncaught one's traceback
        // names the require call)
        {"require_modules", 0,
         "[print @/Main.lua]:3: true\tcounter\t1\n[print @/Main.lua]:4: true\ttrue\n[print @/Main.lua]:5: true\n"
         "[print @/Main.lua]:10: false\t/lib/broken.lua:1: unexpected symbol near '='\n"},
        {"exit_code", 3, "[print @/Main.lua]:1: exiting\n"},
        // the second run has fresh globals, the first run's listener is gone, and the text
        // run again is the one read at start-up
        {"restart", 4,
         "[print @/Main.lua]:17: first run\n[print @/Main.lua]:14: first run's listener\n"
         "[print @/Main.lua]:14: first run's listener\n[print @/Main.lua]:20: second run sees nil\n"},
        // an error ends the chunk, not the run: the frames go on until the budget ends them,
        // and the headless run then tells it failed
        {"script_error", 1,
         "[print @/Main.lua]:1: before\n/Main.lua:2: boom\nstack traceback:\n\t/Main.lua:2: in main chunk\n"},
        {"endless_thread", 5, "[print @/Main.lua]:2: thread started\n"},
        // the child's timer stops with the run that made the thread
        {"child_session", 6, "[print @thread]:3: child timer\n[print @/Main.lua]:24: second run\n"},
        // the player's own root sprite, poked by the script, does not start the bundle again
        {"replay_guard", 7, "[print @/Main.lua]:2: true\ttrue\tnil\n[print @/Main.lua]:3: played once\n"},
        // headless, the GL driver loads with the first frame that shows something
        {"gpu_start", 0,
         "[print @/Main.lua]:17: nothing shown, driver loaded: false\n"
         "[print @/Main.lua]:23: a shape shown, driver loaded: true\n"},
    };
    for (const FixtureCase& c : cases) {
        fs::path bundle = freshCopy(kFixtures / c.bundle);
        Outcome o = playHeadless(bundle, 5000);
        fs::remove_all(bundle);
        EXPECT_EQ(o.status, c.status) << c.bundle;
        EXPECT_EQ(o.out, c.out) << c.bundle;
        EXPECT_EQ(o.err, "") << c.bundle;
    }
}

// Every Lib function, constructor and host method, called with arguments of awkward shapes: each
// failure is a Lua error and the run ends normally. Home and temporary folders are the copy's own,
// as the calls create and delete files wherever a path argument points; host names that are not
// names ("a", "0") get one short try at the resolver.
TEST(Player, LibSweepEndsCleanly) {
    fs::path bundle = freshCopy(kFixtures / "lib_sweep");
    const std::string folder = "'" + bundle.string() + "'";
    Outcome o =
        playHeadless(bundle, 600, "HOME=" + folder + " TMPDIR=" + folder + " RES_OPTIONS='timeout:1 attempts:1'");
    fs::remove_all(bundle);
    EXPECT_EQ(o.status, 0);
    // The script's last line; the servers it started still log their shutdown after it.
    const size_t at = o.out.rfind("\n[print ");
    const size_t from = at == std::string::npos ? 0 : at + 1;
    const std::string last = o.out.substr(from, o.out.find('\n', from) - from);
    const std::string done = ": sweep done";
    EXPECT_TRUE(last.size() > done.size() && last.compare(last.size() - done.size(), done.size(), done) == 0)
        << "last line: " << last.substr(0, 300);
}

// Allocation that keeps failing ends the run through the fatal path, or as a headless run whose
// script reported an error (status 1), or the frame budget ends it first; never with an abort. One thread for the
// software GL driver keeps the address space it takes at start-up the same on every machine. The sanitizers reserve far
// more address space than a limit could leave, so their builds leave it out.
TEST(Player, AllocationFailureEndsThroughTheFatalStatus) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "address space limits do not apply to sanitizer builds";
#endif
    const Outcome o =
        play(kPlayer, kFixtures / "out_of_memory",
             "ulimit -v 1500000; LP_NUM_THREADS=1 KESTRIN_HEADLESS=1 KESTRIN_VIRTUAL_CLOCK=1 KESTRIN_FRAMES=400");
    EXPECT_TRUE(o.status == 255 || o.status == 1 || o.status == 0)
        << "status " << o.status << ", out: " << o.out.substr(0, 300);
    if (o.status == 255) {
        EXPECT_NE(o.out.find("Error : "), std::string::npos) << o.out.substr(0, 300);
    }
}

TEST(Player, UnplayableBundlesEndWithOneLine) {
    const std::string fixtures = kFixtures.string();
    const FixtureCase cases[] = {
        {"no_such_bundle", 255, "Error : Missing start-up settings {}/no_such_bundle/assets/config.xml\n"},
        {"no_script", 255, "Error : Missing start script {}/no_script/assets/project/Missing.lua\n"},
        {"no_slash", 255, "Error : Incorrect path: Main.lua\n"},
        {"no_start_path", 255, "Error : Empty path\n"},
        {"padded_path", 0, "[print @/sub/Main.lua]:1: sub ok\n"},
    };
    for (const FixtureCase& c : cases) {
        std::string expected = c.out;
        if (size_t at = expected.find("{}"); at != std::string::npos) expected.replace(at, 2, fixtures);
        Outcome o = playHeadless(kFixtures / c.bundle, 5);
        EXPECT_EQ(o.status, c.status) << c.bundle;
        EXPECT_EQ(o.out, expected) << c.bundle;
    }
}

// Start-up settings that are no regular file are refused unread: a FIFO held the start-up in its
// open for ever.
TEST(Player, StartupSettingsThatAreNoRegularFileAreRefused) {
    const fs::path bundle = scriptBundle("settings_fifo", {});
    fs::remove(bundle / "assets/config.xml");
    ASSERT_EQ(::mkfifo((bundle / "assets/config.xml").c_str(), 0600), 0);
    PlayerProcess player(kPlayer, bundle, {"KESTRIN_HEADLESS=1", "KESTRIN_VIRTUAL_CLOCK=1", "KESTRIN_FRAMES=5"});
    const Ending e = player.wait(20);
    fs::remove_all(bundle);
    EXPECT_FALSE(e.killedAtLimit);
    EXPECT_EQ(e.status, 255);
    EXPECT_NE(e.out.find("assets/config.xml: a pipe, not a regular file\n"), std::string::npos) << e.out;
}

// Every example plays headless for a second and a half of real frames (its workers and files
// need real time), exits cleanly and says it is running.
TEST(Player, ExamplesRunHeadless) {
    const fs::path tmp = fs::temp_directory_path() / ("kestrin_examples_" + std::to_string(::getpid()));
    fs::create_directories(tmp);
    const std::pair<const char*, const char*> examples[] = {
        {"hello", "Hello from the player"},
        {"display", "display demo running: 7 objects on the stage"},
        {"text_sound", "sound ready: 400 ms"},
        {"threads", "all workers done"},
        {"video", "video demo running: 320x240, 4.0 s of h264"},
        {"sqlite", "3 notes, the longest: water the plants on the balcony (31 characters); started 1 times"},
    };
    for (const auto& [name, expected] : examples) {
        Outcome o = play(kPlayer, fs::path(KESTRIN_SOURCE_DIR) / "examples" / name,
                         "KESTRIN_HEADLESS=1 KESTRIN_FRAMES=90 TMPDIR='" + tmp.string() + "'");
        EXPECT_EQ(o.status, 0) << name;
        EXPECT_NE(o.out.find(expected), std::string::npos) << name << " wrote: " << o.out;
        EXPECT_EQ(o.out.find("rror"), std::string::npos) << name << " wrote: " << o.out;
    }
    fs::remove_all(tmp);
}

// A copy of the player and its libraries in a folder without modules.
fs::path playerWithoutModules() {
    fs::path dir = fs::temp_directory_path() / ("kestrin_no_modules_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    for (const auto& entry : fs::directory_iterator(KESTRIN_BIN_DIR)) {
        const std::string name = entry.path().filename().string();
        if (name == "kestrin" || (name.rfind("lib", 0) == 0 && entry.path().extension() == ".so"))
            fs::copy_file(entry.path(), dir / name, fs::copy_options::overwrite_existing);
    }
    return dir;
}

TEST(Player, MissingModuleEndsStartUp) {
    fs::path dir = playerWithoutModules();
    fs::path empty = dir / "empty_modules";
    fs::create_directories(empty);
    Outcome o = play(dir / "kestrin", fs::path(KESTRIN_SOURCE_DIR) / "examples/hello",
                     "KESTRIN_MODULE_PATH='" + empty.string() + "'");
    EXPECT_EQ(o.status, 255);
    EXPECT_EQ(o.out, "Error : Could not load module luaJIT@luajit_create__4\n");
    fs::remove_all(dir);
}

TEST(Player, MissingPrimitiveIsReportedAndFailsWhenCalled) {
    fs::path stub = fs::path(KESTRIN_BIN_DIR) / "stub_modules";
    Outcome o =
        playHeadless(fs::path(KESTRIN_SOURCE_DIR) / "examples/hello", 5, "KESTRIN_MODULE_PATH='" + stub.string() + "'");
    EXPECT_EQ(o.err, "Could not find primitive luajit_load_libs.\n");
    // The run's session reports it like a script error, and the run goes on without a VM: a
    // headless run that reported an error ends with 1.
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, "Null Function Pointer\n");
}

}  // namespace
