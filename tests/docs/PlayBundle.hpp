#pragma once
// Plays a bundle with the built player, headless on the virtual clock, and collects what it
// printed and how it ended.
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace docs {

struct Played {
    int status = -1;
    std::string out;
};

inline Played playBundle(const std::filesystem::path& bundle, const std::string& env = "") {
    const std::string player = std::string(KESTRIN_BIN_DIR) + "/kestrin";
    const std::string command = "KESTRIN_HEADLESS=1 KESTRIN_VIRTUAL_CLOCK=1 KESTRIN_FRAMES=2000 " + env + " '" + player +
                                "' '" + bundle.string() + "' 2>/dev/null";
    Played played;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return played;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) played.out.append(buffer, n);
    const int status = ::pclose(pipe);
    played.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return played;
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

}  // namespace docs
