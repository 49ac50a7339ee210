#pragma once
// Plays a bundle with the built player, headless on the virtual clock, and collects what it
// printed and how it ended.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <string>

#include "support/NetTestSupport.hpp"

namespace docs {

struct Played {
    int status = -1;
    std::string out;
};

inline Played playBundle(const std::filesystem::path& bundle, const std::string& env = "") {
    const std::string player = std::string(KESTRIN_BIN_DIR) + "/kestrin";
    const std::string command = "KESTRIN_HEADLESS=1 KESTRIN_VIRTUAL_CLOCK=1 KESTRIN_FRAMES=2000 " + env + " '" +
                                player + "' '" + bundle.string() + "' 2>/dev/null";
    Played played;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return played;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) played.out.append(buffer, n);
    const int status = ::pclose(pipe);
    played.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return played;
}

// The lines the script printed, without the chunk and line prefix (the player and the page
// server write lines of their own beside them); with `printed` false, those other lines.
inline std::string printedLines(const std::string& out, bool printed = true) {
    std::string kept;
    for (size_t at = 0; at < out.size();) {
        size_t end = out.find('\n', at);
        if (end == std::string::npos) end = out.size();
        const std::string line = out.substr(at, end - at);
        at = end + 1;
        if ((line.rfind("[print ", 0) == 0) != printed) continue;
        if (!printed) {
            kept += line + "\n";
            continue;
        }
        const size_t cut = line.find("]:");
        const size_t text = cut == std::string::npos ? cut : line.find(": ", cut + 2);
        kept += (text == std::string::npos ? line : line.substr(text + 2)) + "\n";
    }
    return kept;
}

// A folder of its own under the temporary folder, removed with the object.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& name)
        : path_(std::filesystem::temp_directory_path() / (name + "_" + std::to_string(::getpid()))) {
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~ScratchFolder() { std::filesystem::remove_all(path_); }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Plays a copy of each bundle `folder`/name (bundles may write into their own folder) and
// expects status 0, the printed lines given and no error written.
inline void expectBundlesPrint(const std::filesystem::path& folder,
                               std::initializer_list<std::pair<const char*, const char*>> cases) {
    ScratchFolder scratch("kestrin_doc_bundles");
    for (const auto& [name, expected] : cases) {
        const std::filesystem::path bundle = scratch.path() / name;
        std::filesystem::copy(folder / name, bundle, std::filesystem::copy_options::recursive);
        // A bundle that serves does so on the port named by PORT: one free when it starts.
        const Played p = playBundle(bundle, "PORT=" + std::to_string(nettest::freePort()));
        EXPECT_EQ(p.status, 0) << name << " printed: " << p.out;
        EXPECT_EQ(printedLines(p.out), expected) << name << " printed: " << p.out;
        // A script error is written beside the printed lines, which may quote errors of their own.
        const std::string written = printedLines(p.out, false);
        EXPECT_TRUE(written.find("rror") == std::string::npos && written.find("traceback") == std::string::npos)
            << name << " printed: " << p.out;
    }
}

}  // namespace docs
