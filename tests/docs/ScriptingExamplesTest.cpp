// The examples of docs/scripting.md: each is a fixture bundle that plays headless and prints
// what the page says, and the page quotes the fixture's files as they are.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "docs/PlayBundle.hpp"

namespace fs = std::filesystem;

namespace {

// Paths are built from compile-time definitions: the page is read from the source tree, and each
// example bundle is played from the test tree's fixtures folder.
const fs::path kSource = KESTRIN_SOURCE_DIR;
const fs::path kFixtures = fs::path(KESTRIN_TEST_DIR) / "fixtures";

// Read in binary so that line ends are compared byte for byte. A file that cannot be opened reads
// as empty text, which the ASSERT_FALSE on the page turns into a failure.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Each pair is a fixture folder and the exact text its script prints. The "mistakes" messages
// arrive as printed lines, so the check for error text on the player's own lines still has to pass
// for that bundle.
TEST(ScriptingExamples, PlayAndPrintWhatThePageSays) {
    docs::expectBundlesPrint(
        kFixtures,
        {
            {"first_app", "started: The arrow keys move the square\n"},
            {"modules", "hello, reader\ntrue\n"},
            {"mistakes",
             "/main.lua:4: nme.display.Graphics has no member 'beginFil'\n"
             "/main.lua:5: nme.display.Sprite has no field 'widht'\n"
             "/main.lua:6: nme.display.Sprite.numChildren is read-only\n"
             "/main.lua:7: TypeError: nme.display.Graphics.beginFill: argument 1 must be a number, got a string "
             "(\"red\")\n"
             "/main.lua:8: TypeError: addEventListener: the listener must be a function, got a string (\"click\")\n"
             "/main.lua:9: TypeError: start: argument 2 must be a number, got a string (\"127.0.0.1\")\n"
             "/main.lua:10: module 'lib/util.lua' not found: a project module is named from \"/\" "
             "(\"/lib/util.lua\")\n"},
            {"display", "1\t100\t60\n"},
            {"images", "40\t30\tff0000 ffffff\n"},
            {"events", "got ping\nthree frames\n"},
            {"keyboard", "32\ttrue\tnil\n"},
            {"text", "Hello, text!\t12\n"},
            {"timers", "tick 1\ntick 2\ntick 3\ndone\n"},
            {"sound", "400 ms\n"},
            {"video", "NetStream.Play.Start\n64x48, 1.0 s, h264\nNetStream.Buffer.Full\nNetStream.Play.Stop\n"},
            {"files_json", "true\n7\t2\tbob\n"},
            {"xml_zip",
             "<notes><note id=\"1\">buy milk</note><note id=\"2\">tea &amp; cake</note></notes>\n1\tbuy milk\n"
             "2\ttea & cake\n1\tnotes.xml\ttrue\n"},
            {"sqlite", "1\tbuy milk\n2\tcall home\n"},
            {"http_client", "status 200\nanswer: 42\n"},
            {"page_server", "hello, ann lee\n"},
            {"page_form", "POST\tsign.lua\tann & bob\n"},
            {"transactions", "kept\n"},
            {"threads", "the worker says 5050\n"},
            {"away3d", "1\t30\n"},
            {"svg", "right\tcircle\tgreen\n100\t50\t400\n"},
        });
}

// A quoted file is announced by "<!-- file: tests/docs/fixtures/... -->" on the line before
// its fenced block.
TEST(ScriptingExamples, PageQuotesTheFixtures) {
    const std::string page = readFile(kSource / "docs/scripting.md");
    ASSERT_FALSE(page.empty());
    const std::string marker = "<!-- file: ";
    int quoted = 0;
    // Searching again from at + 1 finds each marker once. Every marker must be followed by a
    // fenced block, or the asserts below stop the test.
    for (size_t at = page.find(marker); at != std::string::npos; at = page.find(marker, at + 1)) {
        const size_t nameEnd = page.find(" -->", at);
        ASSERT_NE(nameEnd, std::string::npos);
        const std::string file = page.substr(at + marker.size(), nameEnd - at - marker.size());
        const size_t open = page.find("```", nameEnd);
        // The quoted body starts on the line after the opening fence, so a language tag after the
        // backticks is not part of it.
        const size_t body = page.find('\n', open) + 1;
        const size_t close = page.find("\n```", body);
        ASSERT_NE(close, std::string::npos) << file;
        // Ending at close + 1 keeps the newline before the closing fence. For example, "a\nb\n```"
        // shows "a\nb\n", which matches a file that ends in a newline.
        const std::string shown = page.substr(body, close + 1 - body);
        // The marker names the file relative to the source root, such as tests/docs/fixtures/...,
        // not relative to the fixtures folder.
        const fs::path source = kSource / file;
        ASSERT_TRUE(fs::exists(source)) << "docs/scripting.md quotes " << file << ", which does not exist";
        EXPECT_EQ(shown, readFile(source)) << "docs/scripting.md shows " << file << " other than it is";
        ++quoted;
    }
    // A floor on the count makes a page that lost its markers fail instead of passing with nothing
    // compared.
    EXPECT_GE(quoted, 18);
}

}  // namespace
