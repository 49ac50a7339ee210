/*
 * Checks URLParser::parse, which splits a text into fourteen named parts, listed in order by
 * partNames and readable as fields through rt::getField. Expected results come from hand-written
 * cases and from agreement with the single regular expression kExpression over thousands of random
 * short texts. Inputs of a megabyte or more must split correctly. The tests also cover the error
 * thrown for null or invalid text and construction by class name from scripts.
 */
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "app/URLParser.hpp"
#include "runtime/core/Class.hpp"
#include "runtime/core/Convert.hpp"
#include "runtime/regex/EReg.hpp"
#include "support/ThrownText.hpp"

using kestrin::URLParser;
using rt::String;

namespace {

// One expected split; source may be left out of parts when it equals the whole url.
struct UrlCase {
    std::string url;
    std::map<std::string, std::string> parts;  // parts not listed are null
};

TEST(URLParser, SplitsIntoTheseParts) {
    // A last segment without a dot, as in /a/b, stays in directory with an empty file, while any
    // dot makes it the file, even a leading one. Text with no slash becomes authority and host,
    // h:8080 takes h as its protocol, and source stops at a line end, so "a#b\nc" splits only
    // "a#b".
    const UrlCase cases[] = {
        {"ftp://u:p@h:21/d/f.txt?q=1#a",
         {{"protocol", "ftp"},
          {"authority", "u:p@h:21"},
          {"userInfo", "u:p"},
          {"user", "u"},
          {"password", "p"},
          {"host", "h"},
          {"port", "21"},
          {"relative", "/d/f.txt?q=1#a"},
          {"path", "/d/f.txt"},
          {"directory", "/d/"},
          {"file", "f.txt"},
          {"query", "q=1"},
          {"anchor", "a"}}},
        {"/page.lua?x=1",
         {{"authority", ""},
          {"host", ""},
          {"relative", "/page.lua?x=1"},
          {"path", "/page.lua"},
          {"directory", "/"},
          {"file", "page.lua"},
          {"query", "x=1"}}},
        {"/a/b",
         {{"authority", ""},
          {"host", ""},
          {"relative", "/a/b"},
          {"path", "/a/b"},
          {"directory", "/a/b"},
          {"file", ""}}},
        {"/d/.hidden",
         {{"authority", ""},
          {"host", ""},
          {"relative", "/d/.hidden"},
          {"path", "/d/.hidden"},
          {"directory", "/d/"},
          {"file", ".hidden"}}},
        {"file.txt", {{"authority", "file.txt"}, {"host", "file.txt"}, {"relative", ""}, {"path", ""}, {"file", ""}}},
        {"h:8080",
         {{"protocol", "h"}, {"authority", "8080"}, {"host", "8080"}, {"relative", ""}, {"path", ""}, {"file", ""}}},
        {"", {{"authority", ""}, {"host", ""}, {"relative", ""}, {"path", ""}, {"file", ""}}},
        {"a#b\nc",
         {{"source", "a#b"},
          {"authority", "a"},
          {"host", "a"},
          {"relative", "#b"},
          {"path", ""},
          {"file", ""},
          {"anchor", "b"}}},
    };
    for (const auto& c : cases) {
        auto parser = URLParser::parse(String(c.url));
        rt::Dynamic self(parser);
        // url keeps the whole input, including anything after a line end, even where source does
        // not.
        EXPECT_EQ(parser->url, String(c.url));
        for (const char* name : URLParser::partNames()) {
            auto expected = c.parts.find(name);
            String value = rt::fromDynamic<String>(rt::getField(self, String(name)));
            // Only source is compared with the input when a case leaves it out; every other
            // unlisted part must be null.
            if (std::string(name) == "source" && expected == c.parts.end()) {
                EXPECT_EQ(value, String(c.url)) << c.url;
            } else if (expected == c.parts.end()) {
                EXPECT_TRUE(value.isNull()) << c.url << " " << name << " = " << value.view();
            } else {
                EXPECT_EQ(value, String(expected->second)) << c.url << " " << name;
            }
        }
    }
}

TEST(URLParser, TextFormListsEveryPart) {
    EXPECT_EQ(URLParser::parse(String("/page.lua?x=1"))->toString(),
              "For Url -> /page.lua?x=1\nsource: /page.lua?x=1\nprotocol: null\nauthority: \nuserInfo: null\n"
              "user: null\npassword: null\nhost: \nport: null\nrelative: /page.lua?x=1\npath: /page.lua\n"
              "directory: /\nfile: page.lua\nquery: x=1\nanchor: null");
}

// The whole expression, as one regular expression: the parser must split every text as it does.
const String kExpression(
    "^(?:(?![^:@]+:[^:@/]*@)([^:/?#.]+):)?(?://)?((?:(([^:@]*)(?::([^:@]*))?)?@)?([^:/?#]*)(?::(\\d*))?)"
    "(((/(?:[^?#](?![^?#/]*\\.[^?#/.]+(?:[?#]|$)))*/?)?([^?#/]*))(?:\\?([^#]*))?(?:#(.*))?)");

TEST(URLParser, SplitsShortTextsAsTheWholeExpressionDoes) {
    // The characters the expression tells apart, a two-byte letter, a digit that is not ASCII
    // ("\\d" matches it) and the line ends.
    const char* pieces[] = {"a", "b", ".", "/", "//", "?", "#", ":", "@", "1", "\n", "\r", "\xC3\xA9", "\xD9\xA3"};
    // The fixed seed makes every run draw the same 8000 texts, so a failure can be reproduced.
    std::mt19937 random(12345);
    auto expression = rt::make<rt::EReg>(kExpression, String(""));
    for (int n = 0; n < 8000; ++n) {
        std::string url;
        // Lengths run from 0 to 13 pieces, so the empty text is among the draws.
        const int length = int(random() % 14);
        for (int i = 0; i < length; ++i) url += pieces[random() % std::size(pieces)];
        ASSERT_TRUE(expression->match(String(url)));
        auto parser = URLParser::parse(String(url));
        rt::Dynamic self(parser);
        // Group g of the expression corresponds to part g in partNames order, so group 0, the
        // whole match, is compared with source.
        for (size_t g = 0; g < URLParser::partNames().size(); ++g) {
            const String name(URLParser::partNames()[g]);
            ASSERT_EQ(rt::fromDynamic<String>(rt::getField(self, name)), expression->matched(int(g)))
                << testing::PrintToString(url) << " " << name.view();
        }
    }
}

TEST(URLParser, SplitsAMegabyteInOnePass) {
    const std::string mb(1 << 20, 'a');
    std::string slashes, dots;
    // 2^19 two-character pieces make slashes and dots each one megabyte. For "/d/" + dots + "x",
    // the whole dots text plus x is the file, so its length is dots.size() + 1; for slashes
    // followed by f.txt, the file is just the 5 characters of f.txt.
    for (int i = 0; i < (1 << 19); ++i) slashes += "a/", dots += "a.";
    const struct {
        std::string url;
        const char* part;
        size_t length;
    } cases[] = {
        {"http://h" + std::string("/") + mb, "directory", mb.size() + 1},
        {"/" + slashes + "f.txt?q", "file", 5},
        {"/d/" + dots + "x", "file", dots.size() + 1},
        {"/" + mb + ".lua", "file", mb.size() + 4},
        {"//" + mb + ":80/", "host", mb.size()},
        {"//" + mb + ":" + mb + "@h", "password", mb.size()},
        {"/x?" + mb + "#" + mb, "query", mb.size()},
        {"/x#" + mb, "anchor", mb.size()},
        {mb + ":x", "protocol", mb.size()},
    };
    for (const auto& c : cases) {
        auto parser = URLParser::parse(String(c.url));
        // None of these inputs has a line end, so source keeps the full input length.
        EXPECT_EQ(parser->source.length(), c.url.size()) << c.part;
        EXPECT_EQ(rt::fromDynamic<String>(rt::getField(rt::Dynamic(parser), String(c.part))).length(), c.length)
            << c.part;
    }
}

TEST(URLParser, NullOrInvalidTextHasNoMatch) {
    // Null text and text that is not valid UTF-8 both fail, with the message raised when the
    // match's groups are read.
    EXPECT_EQ(thrownText([] { URLParser::parse(String()); }), "regexp_matched - no valid match");
    EXPECT_EQ(thrownText([] { URLParser::parse(String("http://h/\xC3(")); }), "regexp_matched - no valid match");
}

TEST(URLParser, ScriptsConstructItByName) {
    rt::Class* cls = rt::Class::resolve("URLParser");
    ASSERT_NE(cls, nullptr);
    const rt::Dynamic arg("http://example.org:80/x");
    // Constructing by class name with one argument parses it, so port reads back as the text 80.
    // The static _parts field is an array of the part names in partNames order.
    rt::Dynamic parser = cls->construct(rt::Args(&arg, 1));
    EXPECT_EQ(rt::toString(rt::getField(parser, String("port"))), "80");
    EXPECT_EQ(rt::toString(rt::getField(parser, String("host"))), "example.org");
    const rt::Dynamic parts = rt::getField(rt::Dynamic(cls), String("_parts"));
    ASSERT_TRUE(parts.as<rt::Array>()) << rt::toString(parts).str();
    EXPECT_EQ(rt::toString(parts),
              "[source,protocol,authority,userInfo,user,password,host,port,relative,path,directory,file,query,anchor]");
}

}  // namespace
