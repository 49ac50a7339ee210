// The apps under docs/apps, written from the reference and docs/scripting.md alone: each plays
// headless and prints what shows that it works (a score, picture colours, a scene, a report).
#include <gtest/gtest.h>

#include "docs/PlayBundle.hpp"

namespace fs = std::filesystem;

namespace {

const fs::path kApps = fs::path(KESTRIN_SOURCE_DIR) / "docs/apps";

// The printed lines without their "[print @/main.lua]:N: " prefix.
std::string printed(const std::string& out) {
    std::string kept;
    size_t at = 0;
    while (at < out.size()) {
        size_t end = out.find('\n', at);
        if (end == std::string::npos) end = out.size();
        const std::string line = out.substr(at, end - at);
        at = end + 1;
        if (line.rfind("[print ", 0) != 0) continue;
        const size_t text = line.find(": ", line.find("]:"));
        kept += line.substr(text + 2) + "\n";
    }
    return kept;
}

TEST(DocApps, EachAppPlaysAndShowsItWorks) {
    const std::pair<const char*, const char*> cases[] = {
        {"game", "score 1 at x 145\n"},
        {"drawing", "top red\tbottom blue\tshadow dark\tbeside white\n"},
        {"scene3d", "frames 10\trotation 30\tobjects 2\n"},
        {"tool", "2 items\ttotal 6.5\tzip entries 1\n"},
    };
    docs::ScratchFolder scratch("kestrin_doc_apps");
    for (const auto& [name, expected] : cases) {
        const fs::path bundle = scratch.path() / name;
        fs::copy(kApps / name, bundle, fs::copy_options::recursive);
        const docs::Played p = docs::playBundle(bundle);
        EXPECT_EQ(p.status, 0) << name << " printed: " << p.out;
        EXPECT_EQ(printed(p.out), expected) << name << " printed: " << p.out;
    }
}

}  // namespace
