/*
 * Tests openUrlWith against a small shell script that records its arguments, and openUrl with the
 * same refused addresses. Accepted http, https and mailto addresses, in any letter case, reach the
 * script as one unchanged argument. Other schemes, control characters, an empty address and an
 * opener that cannot start each throw a fixed message.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/TempDir.hpp"
#include "kit/system/UrlOpener.hpp"
#include "support/ThrownText.hpp"

using namespace nme;

namespace {

// An opener that writes how many arguments it got and the first one, byte for byte.
std::string fakeOpener(const TempDir& dir) {
    std::string script = dir.file("opener.sh");
    // The script writes $# and $1 into args, so the file holds the argument count on its first
    // line and the exact address after it.
    std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n%s' \"$#\" \"$1\" > \"" << dir.file("args") << "\"\n";
    chmod(script.c_str(), 0755);
    return script;
}

std::string slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

TEST(UrlOpener, AnAddressWithShellCharactersArrivesAsOneArgument) {
    TempDir dir;
    std::string opener = fakeOpener(dir);
    std::string marker = dir.file("pwned");
    // The address mixes spaces, ;, &, $(...), | and backticks, and a shell parsing it would create
    // the marker. A count of 1 and no marker show the address went to the opener as one argument.
    const std::string url = "https://example.com/a b;touch " + marker + "&x=$(touch " + marker + ")|`id`'\"";
    EXPECT_EQ(openUrlWith(opener.c_str(), rt::String(url)), 0);
    EXPECT_EQ(slurp(dir.file("args")), "1\n" + url);
    EXPECT_FALSE(std::filesystem::exists(marker));

    EXPECT_EQ(openUrlWith(opener.c_str(), "HTTPS://example.org/a?b=c"), 0);
    EXPECT_EQ(slurp(dir.file("args")), "1\nHTTPS://example.org/a?b=c");
    EXPECT_EQ(openUrlWith(opener.c_str(), "MAILTO:someone@example.com"), 0);
    EXPECT_EQ(slurp(dir.file("args")), "1\nMAILTO:someone@example.com");
}

TEST(UrlOpener, OtherSchemesAndBadAddressesAreRefused) {
    TempDir dir;
    std::string opener = fakeOpener(dir);
    struct Case {
        const char* url;
        const char* error;
    };
    const Case cases[] = {
        {"file:///etc/passwd", "openUrl: only http, https and mailto addresses are opened, not: file:///etc/passwd"},
        {"javascript:alert(1)", "openUrl: only http, https and mailto addresses are opened, not: javascript:alert(1)"},
        {"--help", "openUrl: only http, https and mailto addresses are opened, not: --help"},
        {"/usr/bin/xterm", "openUrl: only http, https and mailto addresses are opened, not: /usr/bin/xterm"},
        {"http://example.com/\nsecond", "Error #2004: openUrl: the address holds control characters."},
        {"-http://x", "openUrl: only http, https and mailto addresses are opened, not: -http://x"},
        {"", "Error #2004: openUrl: no address given."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(thrownText([&] { openUrlWith(opener.c_str(), rt::String(c.url)); }), c.error) << c.url;
        EXPECT_EQ(thrownText([&] { openUrl(rt::String(c.url)); }), c.error) << c.url;
    }
    // No refused address started the opener, so args was never written.
    EXPECT_FALSE(std::filesystem::exists(dir.file("args")));
    EXPECT_EQ(thrownText([] { openUrlWith("/nonexistent/opener", "https://example.com/"); }),
              "openUrl: cannot start /nonexistent/opener: No such file or directory");
}
