// The apps under docs/apps, written from the reference and docs/scripting.md alone: each plays
// headless and prints what shows that it works (a score, picture colours, a scene, a report,
// pages served, a worker's answer).
#include <gtest/gtest.h>

#include "docs/PlayBundle.hpp"

namespace {

TEST(DocApps, EachAppPlaysAndShowsItWorks) {
    docs::expectBundlesPrint(std::filesystem::path(KESTRIN_SOURCE_DIR) / "docs/apps", {
        {"game", "score 1 at x 145\nafter R: score 0 at x 100\n"},
        {"drawing", "top red\tbottom blue\tshadow dark\tbeside white\n"},
        {"scene3d", "frames 10\trotation 30\tobjects 2\n"},
        {"tool", "2 items\ttotal 6.5\tzip entries 1\n"},
        {"site", "listed 2\tcount 2\tescaped true\tcss 50 bytes\n"},
        {"progress", "17984 primes\tupdates 10\tbar 300\n"},
    });
}

}  // namespace
