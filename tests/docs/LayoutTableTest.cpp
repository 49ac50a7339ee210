// The layout table of docs/architecture.md against the tree: every path it names exists, and every
// folder under platform/ and src/ is named, one level down wherever the table goes that deep.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace fs = std::filesystem;

namespace {

const fs::path kSource = KESTRIN_SOURCE_DIR;

// The first cell of each row of the table under the "## Layout" heading, without its backticks
// and its trailing slash: "platform/kit/" reads as "platform/kit".
std::set<std::string> tablePaths() {
    std::ifstream in(kSource / "docs/architecture.md");
    std::set<std::string> paths;
    bool inLayout = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("## ", 0) == 0) inLayout = line.find("Layout") != std::string::npos;
        if (!inLayout || line.rfind("| `", 0) != 0) continue;
        const size_t end = line.find('`', 3);
        if (end == std::string::npos) continue;
        std::string path = line.substr(3, end - 3);
        while (!path.empty() && path.back() == '/') path.pop_back();
        paths.insert(path);
    }
    return paths;
}

std::set<std::string> subfolders(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(kSource / folder))
        if (entry.is_directory()) names.insert(folder + "/" + entry.path().filename().string());
    return names;
}

bool namesSomethingBelow(const std::set<std::string>& paths, const std::string& folder) {
    for (const std::string& path : paths)
        if (path.rfind(folder + "/", 0) == 0) return true;
    return false;
}

TEST(LayoutTable, EveryPathItNamesExists) {
    const std::set<std::string> paths = tablePaths();
    ASSERT_GT(paths.size(), 10u) << "no layout table found under a \"## Layout\" heading of docs/architecture.md";
    for (const std::string& path : paths)
        EXPECT_TRUE(fs::exists(kSource / path)) << "docs/architecture.md names " << path << ", which does not exist";
}

TEST(LayoutTable, EveryFolderOfPlatformAndSrcIsNamed) {
    const std::set<std::string> paths = tablePaths();
    for (const char* root : {"platform", "src"})
        for (const std::string& folder : subfolders(root)) {
            EXPECT_TRUE(paths.count(folder)) << folder << "/ is missing from the layout table of docs/architecture.md";
            if (!namesSomethingBelow(paths, folder)) continue;
            for (const std::string& below : subfolders(folder))
                EXPECT_TRUE(paths.count(below))
                    << below
                    << "/ is missing from the layout table of docs/architecture.md, which lists other folders of "
                    << folder << "/";
        }
}

}  // namespace
