// Reading the root attributes of the settings text.
#include <gtest/gtest.h>

#include "app/startup/StartupSettings.hpp"
#include "runtime/core/Error.hpp"

namespace {

// Returns the message of any rt::Thrown that parse raises, or "(parsed)" if parsing succeeds. This
// lets each bad case be compared as one string.
std::string failure(const char* xml) {
    try {
        StartupSettings::parse(xml);
    } catch (const rt::Thrown& e) {
        return e.what();
    }
    return "(parsed)";
}

TEST(StartupSettings, ReadsTheRootAttributes) {
    // Before the root come a byte order mark, a declaration, a doctype and a comment holding a
    // decoy startPath. Only the root's own attributes count, so the child's startPath is ignored
    // too. Spaces around "=" are accepted.
    StartupSettings s = StartupSettings::parse(
        "\xEF\xBB\xBF<?xml version='1.0'?><!DOCTYPE config><!-- <x startPath='/no.lua'/> -->\n"
        "<config other='1' title='Tom &amp; &quot;Jerry&quot; &#x263A;' startPath = \"/a/b.lua\"><child "
        "startPath='/c.lua'/></config>");
    EXPECT_EQ(s.startPath, "/a/b.lua");
    EXPECT_EQ(s.title, "Tom & \"Jerry\" \xE2\x98\xBA");
    // A missing title stays null rather than becoming an empty string.
    EXPECT_TRUE(StartupSettings::parse("<config startPath='/m.lua'/>").title.isNull());
}

// An internal subset holds ">" of its own, also inside quotes; its entities are not expanded.
TEST(StartupSettings, DoctypeWithInternalSubsetIsSkipped) {
    // The entity value holds ">" and "]" inside quotes, yet the parser must still find where the
    // doctype really ends.
    StartupSettings s = StartupSettings::parse(
        "<?xml version='1.0'?>\n<!DOCTYPE config [\n  <!ENTITY app \"My > App ]\">\n  <!ELEMENT config EMPTY>\n]>\n"
        "<config startPath='/Main.lua' title='&app; 1'/>");
    EXPECT_EQ(s.startPath, "/Main.lua");
    EXPECT_EQ(s.title, "&app; 1");
}

TEST(StartupSettings, UnusableTextFailsWithAReason) {
    // Syntax errors name the settings file. A startPath that is missing or only spaces parses but
    // then fails with "Empty path".
    const std::pair<const char*, const char*> cases[] = {
        {"", "Broken settings file assets/config.xml: no root element"},
        {"<!-- only a comment -->", "Broken settings file assets/config.xml: no root element"},
        {"text <config/>", "Broken settings file assets/config.xml: text before the root element"},
        {"<config startPath='/a.lua'", "Broken settings file assets/config.xml: unterminated root element"},
        {"<config startPath=/a.lua/>", "Broken settings file assets/config.xml: attribute value without quotes"},
        {"<config startPath='&bogus;'/>", "Broken settings file assets/config.xml: unknown entity &bogus;"},
        {"<config/>", "Empty path"},
        {"<config startPath='   '/>", "Empty path"},
    };
    // Streaming xml after the check labels which case failed.
    for (const auto& [xml, expected] : cases) EXPECT_EQ(failure(xml), expected) << xml;
}

}  // namespace
