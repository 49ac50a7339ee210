#include <gtest/gtest.h>

#include "runtime/core/Class.hpp"
#include "runtime/text/StringTools.hpp"

using namespace rt;

TEST(StringTools, EncodesAndDecodesUrls) {
    struct Case {
        const char* plain;
        const char* encoded;
    };
    const Case cases[] = {
        {"a b~\xC3\xA9", "a%20b%7E%C3%A9"},
        {"AZaz09!'()*-._", "AZaz09!'()*-._"},
        {"/?&=+#%", "%2F%3F%26%3D%2B%23%25"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StringTools::urlEncode(String(c.plain)), String(c.encoded)) << c.plain;
        EXPECT_EQ(StringTools::urlDecode(String(c.encoded)), String(c.plain)) << c.encoded;
    }
    EXPECT_EQ(StringTools::urlEncode(String(std::string("\0", 1))), String("%00"));
    EXPECT_EQ(StringTools::urlDecode(String("a+b%2x%%41%4")), String("a b%2x%A%4"));
    EXPECT_TRUE(StringTools::urlEncode(String()).isNull());
    EXPECT_TRUE(StringTools::urlDecode(String()).isNull());
}

TEST(StringTools, TrimsPadsAndReplaces) {
    EXPECT_EQ(StringTools::trim(String(" \t\r\n x y \x0B\x0C")), String("x y"));
    EXPECT_EQ(StringTools::ltrim(String("  x ")), String("x "));
    EXPECT_EQ(StringTools::rtrim(String("  x ")), String("  x"));
    EXPECT_TRUE(StringTools::trim(String()).isNull());
    EXPECT_TRUE(StringTools::isSpace(String("a b"), 1));
    EXPECT_FALSE(StringTools::isSpace(String("a b"), 3));
    EXPECT_EQ(StringTools::lpad(String("7"), String("0"), 3), String("007"));
    EXPECT_EQ(StringTools::rpad(String("ab"), String("xy"), 5), String("abxyxy"));
    EXPECT_EQ(StringTools::lpad(String("abc"), String(""), 10), String("abc"));  // no endless loop
    EXPECT_EQ(StringTools::replace(String("a.b.c"), String("."), String("::")), String("a::b::c"));
    EXPECT_EQ(StringTools::replace(String("a\xC3\xA9"), String(""), String("-")), String("a-\xC3\xA9"));
    EXPECT_TRUE(StringTools::startsWith(String("abc"), String("ab")));
    EXPECT_FALSE(StringTools::startsWith(String(), String("")));
    EXPECT_TRUE(StringTools::endsWith(String("abc"), String("bc")));
    EXPECT_FALSE(StringTools::endsWith(String("c"), String("bc")));
}

TEST(StringTools, EscapesHtmlHexAndShellArguments) {
    EXPECT_EQ(StringTools::htmlEscape(String("<a href=\"x\">'&'</a>"), false),
              String("&lt;a href=\"x\"&gt;'&amp;'&lt;/a&gt;"));
    EXPECT_EQ(StringTools::htmlEscape(String("\"'"), true), String("&quot;&#039;"));
    EXPECT_EQ(StringTools::htmlUnescape(String("&lt;b&gt; &amp;lt; &quot;&#039;")), String("<b> &lt; \"'"));
    EXPECT_EQ(StringTools::hex(255, Dynamic()), String("FF"));
    EXPECT_EQ(StringTools::hex(10, Dynamic(4)), String("000A"));
    EXPECT_EQ(StringTools::hex(-1, Dynamic()), String("FFFFFFFF"));
    EXPECT_EQ(StringTools::quoteUnixArg(String("plain-file.txt")), String("plain-file.txt"));
    EXPECT_EQ(StringTools::quoteUnixArg(String("it's here")), String("'it'\"'\"'s here'"));
    EXPECT_EQ(StringTools::quoteUnixArg(String("")), String("''"));
    EXPECT_EQ(StringTools::quoteWinArg(String("plain"), false), String("plain"));
    EXPECT_EQ(StringTools::quoteWinArg(String("a b\\"), false), String("\"a b\\\\\""));
    EXPECT_EQ(StringTools::quoteWinArg(String("say \"hi\""), false), String("\"say \\\"hi\\\"\""));
    EXPECT_EQ(StringTools::quoteWinArg(String("a&b c"), true), String("^\"a^&b c^\""));
    EXPECT_EQ(StringTools::fastCodeAt(String("A"), 0), 65);
    EXPECT_TRUE(StringTools::isEof(StringTools::fastCodeAt(String("A"), 1)));
}

TEST(StringTools, HasEveryStaticByName) {
    Class* c = Class::resolve("StringTools");
    ASSERT_NE(c, nullptr);
    for (const char* name :
         {"trim", "ltrim", "rtrim", "startsWith", "endsWith", "replace", "lpad", "rpad", "isSpace", "hex", "urlEncode",
          "urlDecode", "htmlEscape", "htmlUnescape", "quoteUnixArg", "quoteWinArg", "fastCodeAt", "isEof"})
        EXPECT_TRUE(c->findStatic(name)) << name;
    Dynamic nothing;
    EXPECT_TRUE(callMethod(Dynamic(c), String("urlEncode"), Args(&nothing, 1)).isNull());
}
