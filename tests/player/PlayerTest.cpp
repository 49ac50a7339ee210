// The player binary on small bundles: its standard output, standard error and exit status.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

struct Outcome {
    int status = -1;
    std::string out, err;
};

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs `player` on `bundle` with `env` (shell assignments) before it.
Outcome play(const fs::path& player, const fs::path& bundle, const std::string& env = "") {
    fs::path err = fs::temp_directory_path() / ("kestrin_player_err_" + std::to_string(::getpid()));
    std::string command = env + " '" + player.string() + "' '" + bundle.string() + "' 2>'" + err.string() + "'";
    Outcome outcome;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return outcome;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) outcome.out.append(buffer, n);
    int status = ::pclose(pipe);
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    outcome.err = readFile(err);
    fs::remove(err);
    return outcome;
}

const fs::path kPlayer = fs::path(KESTRIN_BIN_DIR) / "kestrin";
const fs::path kFixtures = fs::path(KESTRIN_TEST_DIR) / "fixtures";

TEST(Player, HelloExamplePrintsItsLine) {
    Outcome o = play(kPlayer, fs::path(KESTRIN_SOURCE_DIR) / "examples/hello");
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, "Hello from the player\n");
    EXPECT_EQ(o.err, "");
}

TEST(Player, StartPaths) {
    struct Case {
        const char* bundle;
        int status;
        const char* out;
    };
    const Case cases[] = {
        {"padded_path", 0, "sub ok\n"},
        {"no_slash", 255, "Error : Incorrect path: Main.lua\n"},
        {"no_start_path", 255, "Error : Empty path\n"},
        {"no_script", 255, "Error : Could not read start script "},
        {"no_such_bundle", 255, "Error : [nme.Assets] missing asset 'assets/config.xml' of type String\n"},
    };
    for (const Case& c : cases) {
        Outcome o = play(kPlayer, kFixtures / c.bundle);
        EXPECT_EQ(o.status, c.status) << c.bundle;
        EXPECT_EQ(o.out.rfind(c.out, 0), 0u) << c.bundle << " wrote: " << o.out;
    }
}

TEST(Player, PrintAndScriptErrors) {
    Outcome printing = play(kPlayer, kFixtures / "printing");
    EXPECT_EQ(printing.status, 0);
    EXPECT_EQ(printing.out, "1\ttwo\tnull\ttrue\t1.5\n\n[1,2]\n");

    // The error handler reports the message with the start path as the chunk's name.
    Outcome failing = play(kPlayer, kFixtures / "script_error");
    EXPECT_EQ(failing.status, 0);
    EXPECT_EQ(failing.out, "before\n/Main.lua:2: boom\n");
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
    Outcome o = play(dir / "kestrin", fs::path(KESTRIN_SOURCE_DIR) / "examples/hello", "KESTRIN_MODULE_PATH='" + empty.string() + "'");
    EXPECT_EQ(o.status, 255);
    EXPECT_EQ(o.out, "Error : Could not load module luaJIT@luajit_create__4\n");
    fs::remove_all(dir);
}

TEST(Player, MissingPrimitiveIsReportedAndFailsWhenCalled) {
    fs::path stub = fs::path(KESTRIN_BIN_DIR) / "stub_modules";
    Outcome o = play(kPlayer, fs::path(KESTRIN_SOURCE_DIR) / "examples/hello", "KESTRIN_MODULE_PATH='" + stub.string() + "'");
    EXPECT_EQ(o.err, "Could not find primitive luajit_load_libs.\n");
    EXPECT_EQ(o.status, 255);
    EXPECT_EQ(o.out, "Error : Null Function Pointer\n");
}

}  // namespace
