// The apps under docs/apps, written from the reference and docs/scripting.md alone: each plays
// headless and prints what shows that it works (a score, picture colours, a scene, a report,
// pages served, a worker's answer, a camera moved by a drag, shapes clicked, a conversation over
// TLS, a log's matches, a ledger booked by threads, a form filled in, a camera turned to what it
// shows, a line protocol on a socket, sliders that mix a zipped playlist, notes behind a token).
#include <gtest/gtest.h>

#include "docs/PlayBundle.hpp"

namespace {

TEST(DocApps, EachAppPlaysAndShowsItWorks) {
    docs::expectBundlesPrint(
        std::filesystem::path(KESTRIN_SOURCE_DIR) / "docs/apps",
        {
            {"game", "score 1 at x 145\nafter R: score 0 at x 100\n"},
            {"drawing", "top red\tbottom blue\tshadow dark\tbeside white\n"},
            {"scene3d", "frames 10\trotation 30\tobjects 2\n"},
            {"tool", "2 items\ttotal 6.5\tzip entries 1\n"},
            {"site", "listed 2\tcount 2\tescaped true\tcss 50 bytes\n"},
            {"progress", "17984 primes\tupdates 10\tbar 300\n"},
            {"orbit", "pan 60 tilt 29 distance 700\ncamera at 441 556 -467\n"},
            {"svgview",
             "shapes.svg: 200x100 shown at 4.00 times\nclicked sun (circle), now #e03030\n"
             "clicked house (rect), now #30a040\nclicked roof (path), now #3060e0\n"},
            // the other side is a second player, started by the first
            {"chat",
             "waiting for the other side\nconnected to 127.0.0.1\nme: hello over TLS\nme: how are you?\n"
             "them: hi, server\nthem: bye\nthe other side left\n"},
            {"logscan",
             "Server log | errors: 2 (database, disk) | slow requests: 2 (812, 650) | logins: 3 (ann, bob, ann)\n"
             "saved report.txt and report.json, 92 bytes of text\n"},
            {"ledger", "ann: 2 items, 6.25\nbob: 3 items, 5.70\ncy: 4 items, 11.20\n"},
            {"signup", "focus on email, framed 3080e0\nsigned up ann <ann@example.org>\nchime 400 ms\n"},
            {"gallery", "ahead: crate\nturned 33: ball\n"},
            {"tally",
             "north: OK apples 3, OK pears 5, ERR ADD takes a name and a number, TOTAL 8, BYE\n"
             "south: OK apples 7, OK figs 2, ERR ADD takes a name and a number, TOTAL 14, BYE\n"},
            {"mixer", "Evening: 2 tracks\nBell 80% (300 ms), Hum 50% (500 ms)\nBell 25% (300 ms), Hum 75% (500 ms)\n"},
            {"notes",
             "token for 3600 s\ntea or cake: 2 (Shopping, Tea party)\namounts: 1 (Bills)\nunclosed group: invalid "
             "pattern\n"
             "without a token: invalid_token\ncode used again refused: true, wrong secret refused: true\n"},
        });
}

}  // namespace
