#pragma once
// Runs the player binary on a bundle: its standard output, standard error and exit status.
#include <filesystem>
#include <map>
#include <string>

namespace player_test {

namespace fs = std::filesystem;

struct Outcome {
    int status = -1;
    std::string out, err;
};

extern const fs::path kPlayer;
extern const fs::path kFixtures;
// Preloaded, it makes the look-up of any name under ".silent" wait for ever.
extern const fs::path kSilentResolver;
// Preloaded, it makes the removal of any file named "*.stuck" wait for ever.
extern const fs::path kStuckCall;
// The environment entry that lets the address sanitizer start behind a preloaded library, or
// null when none is needed.
const char* preloadAllowedUnderAsan();

// Runs `player` on `bundle` with `env` (shell assignments) before it.
Outcome play(const fs::path& player, const fs::path& bundle, const std::string& env = "");
// Headless, on the virtual clock, ended after `frames` frames unless the script exits first.
Outcome playHeadless(const fs::path& bundle, long frames, const std::string& env = "");
// A fresh copy of a fixture bundle: fixtures may write into their own folder.
fs::path freshCopy(const fs::path& bundle);
// A bundle made of `files` (path below assets/project, or from the bundle's root when it begins
// with "assets/" -> text), started by "/Main.lua" unless it has an assets/config.xml of its own.
fs::path scriptBundle(const std::string& name, const std::map<std::string, std::string>& files);

}  // namespace player_test
