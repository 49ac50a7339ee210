/*
 * Runs the player binary through a shell and builds the bundles it runs on in temporary folders.
 * Standard output comes back through a pipe and standard error through a scratch file.
 * `playHeadless` is `play` with the headless variables placed before the caller's own. `freshCopy`
 * and `scriptBundle` first remove any earlier folder of the same name, so a test may call them
 * again. Scratch names end with the process id, so test processes running at once use separate
 * folders.
 */
#include "PlayerRun.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace player_test {

namespace {

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

fs::path scratch(const std::string& what) {
    return fs::temp_directory_path() / ("kestrin_" + what + "_" + std::to_string(::getpid()));
}

}  // namespace

const fs::path kPlayer = fs::path(KESTRIN_BIN_DIR) / "kestrin";
const fs::path kFixtures = fs::path(KESTRIN_TEST_DIR) / "fixtures";
const fs::path kSilentResolver = fs::path(KESTRIN_BIN_DIR) / "test_preloads" / "libsilent_resolver.so";
const fs::path kStuckCall = fs::path(KESTRIN_BIN_DIR) / "test_preloads" / "libstuck_call.so";

const char* preloadAllowedUnderAsan() {
#if defined(__SANITIZE_ADDRESS__)
    // Built once and kept static, so the returned pointer stays valid. Any options already given
    // are kept, and the link-order check is switched off after them.
    static const std::string options = [] {
        const char* given = std::getenv("ASAN_OPTIONS");
        return std::string("ASAN_OPTIONS=") + (given ? given : "") + ":verify_asan_link_order=0";
    }();
    return options.c_str();
#else
    return nullptr;
#endif
}

Outcome play(const fs::path& player, const fs::path& bundle, const std::string& env) {
    fs::path err = scratch("player_err");
    // Single quotes keep spaces in paths intact. Placed first, the `env` assignments apply to the
    // player alone.
    std::string command = env + " '" + player.string() + "' '" + bundle.string() + "' 2>'" + err.string() + "'";
    Outcome outcome;
    FILE* pipe = ::popen(command.c_str(), "r");
    // When the shell cannot be started, the outcome keeps status -1 and empty output.
    if (!pipe) return outcome;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) outcome.out.append(buffer, n);
    int status = ::pclose(pipe);
    // A player ended by a signal reads as -1.
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    outcome.err = readFile(err);
    fs::remove(err);
    return outcome;
}

// A frame budget far above what a fixture needs: it ends itself, or the budget ends the run.
Outcome playHeadless(const fs::path& bundle, long frames, const std::string& env) {
    return play(kPlayer, bundle,
                "KESTRIN_HEADLESS=1 KESTRIN_VIRTUAL_CLOCK=1 KESTRIN_FRAMES=" + std::to_string(frames) + " " + env);
}

fs::path freshCopy(const fs::path& bundle) {
    fs::path copy = scratch("fixture") / bundle.filename();
    fs::remove_all(copy);
    fs::create_directories(copy.parent_path());
    fs::copy(bundle, copy, fs::copy_options::recursive);
    return copy;
}

fs::path scriptBundle(const std::string& name, const std::map<std::string, std::string>& files) {
    fs::path bundle = scratch("bundle") / name;
    fs::remove_all(bundle);
    fs::create_directories(bundle / "assets/project");
    // Written before the given files, so an "assets/config.xml" among them replaces it.
    std::ofstream(bundle / "assets/config.xml") << "<config startPath=\"/Main.lua\"/>\n";
    for (const auto& [path, text] : files) {
        // For example, "lib/m.lua" becomes assets/project/lib/m.lua.
        fs::path file = path.rfind("assets/", 0) == 0 ? bundle / path : bundle / "assets/project" / path;
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }
    return bundle;
}

}  // namespace player_test
