// The apps under docs/apps, written from the reference and docs/scripting.md alone: each plays
// headless and prints what shows that it works (a score, picture colours, a scene, a report).
#include <gtest/gtest.h>

#include "docs/PlayBundle.hpp"

namespace {

TEST(DocApps, EachAppPlaysAndShowsItWorks) {
    docs::expectBundlesPrint(std::filesystem::path(KESTRIN_SOURCE_DIR) / "docs/apps", {
        {"game", "score 1 at x 145\n"},
        {"drawing", "top red\tbottom blue\tshadow dark\tbeside white\n"},
        {"scene3d", "frames 10\trotation 30\tobjects 2\n"},
        {"tool", "2 items\ttotal 6.5\tzip entries 1\n"},
    });
}

}  // namespace
