#include <gtest/gtest.h>

#include "runtime/regex/EReg.hpp"
#include "support/ThrownText.hpp"

using namespace rt;

namespace {

Ref<EReg> re(const char* pattern, const char* options = "") { return make<EReg>(String(pattern), String(options)); }

std::string show(const String& s) { return s.isNull() ? "<null>" : s.str(); }

}  // namespace

TEST(EReg, OptionsAndErrors) {
    struct Case {
        const char* pattern;
        const char* options;
        const char* text;
        bool matches;
    };
    const Case cases[] = {
        {"abc", "", "xABCx", false}, {"abc", "i", "xABCx", true}, {"^b", "", "a\nb", false}, {"^b", "m", "a\nb", true},
        {"a.b", "", "a\nb", false},  {"a.b", "s", "a\nb", true},  {"a", "gimsu", "A", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(re(c.pattern, c.options)->match(String(c.text)), c.matches) << c.pattern << " /" << c.options;

    EXPECT_EQ(thrownText([] { re("a", "gx"); }), "Regexp unknown modifier : x");
    EXPECT_EQ(thrownText([] { re("a", "I"); }), "Regexp unknown modifier : I");
    EXPECT_EQ(thrownText([] { re("(ab"); }),
              "Regexp compilation error : missing closing parenthesis at offset 3 in \"(ab\"");
    EXPECT_EQ(thrownText([] { re("a{2,1}"); }).rfind("Regexp compilation error : ", 0), 0u);
    EXPECT_EQ(thrownText([] { make<EReg>(String(), String()); }), "Regexp compilation error : null pattern");
    EXPECT_EQ(thrownText([] { re("a")->match(String()); }), "Regexp match error : null string");
}

TEST(EReg, GroupsThatTookNoPartAreNullEmptyOnesAreEmpty) {
    auto r = re("(a)|(b)()");
    ASSERT_TRUE(r->match("xb"));
    EXPECT_EQ(show(r->matched(0)), "b");
    EXPECT_EQ(show(r->matched(1)), "<null>");
    EXPECT_EQ(show(r->matched(2)), "b");
    EXPECT_EQ(show(r->matched(3)), "");
    EXPECT_EQ(thrownText([&] { r->matched(4); }), "Invalid group 4");
    EXPECT_EQ(thrownText([&] { r->matched(-1); }), "Invalid group -1");

    EXPECT_FALSE(r->match("zzz"));
    EXPECT_EQ(thrownText([&] { r->matched(0); }), "No string matched");
    EXPECT_EQ(thrownText([&] { r->matchedLeft(); }), "No string matched");
}

TEST(EReg, MatchedPartsAndPositions) {
    auto r = re("[0-9]+");
    ASSERT_TRUE(r->match("ab123cd45"));
    EXPECT_EQ(show(r->matchedLeft()), "ab");
    EXPECT_EQ(show(r->matchedRight()), "cd45");
    EXPECT_EQ(toString(r->matchedPos()), "{ pos : 2, len : 3 }");

    // matchSub searches from pos, with the match ending by pos + len; positions stay those of s.
    ASSERT_TRUE(r->matchSub("ab123cd45", 4, Dynamic()));
    EXPECT_EQ(show(r->matched(0)), "3");
    EXPECT_EQ(show(r->matchedLeft()), "ab12");
    ASSERT_TRUE(r->matchSub("ab123cd45", 5, 3));
    EXPECT_EQ(show(r->matched(0)), "4");
    EXPECT_EQ(toString(r->matchedPos()), "{ pos : 7, len : 1 }");
    EXPECT_FALSE(r->matchSub("ab123cd45", 5, 2));
    EXPECT_FALSE(r->matchSub("ab123cd45", 10, Dynamic())) << "start beyond the end";
    EXPECT_FALSE(r->matchSub("ab123cd45", -1, Dynamic()));
    EXPECT_TRUE(re("x*")->matchSub("abc", 3, Dynamic())) << "start at the very end";
}

TEST(EReg, Split) {
    struct Case {
        const char* pattern;
        const char* options;
        const char* text;
        const char* pieces;
    };
    const Case cases[] = {
        {",", "", "a,b,c", "a|b,c"},  // without g only the first match cuts
        {",", "g", "a,b,c", "a|b|c"},   {"\\s*;\\s*", "g", "x ; y;z", "x|y|z"},
        {",", "g", ",a,,b,", "|a||b|"}, {",", "g", "", ""},
        {"x*", "g", "abc", "a|b|c"},    {"", "g", "h\xc3\xa9!", "h|\xc3\xa9|!"},
    };
    for (const Case& c : cases) {
        auto parts = re(c.pattern, c.options)->split(String(c.text));
        EXPECT_EQ(parts->join(String("|")).str(), c.pieces)
            << c.pattern << " /" << c.options << " on '" << c.text << "'";
    }
    EXPECT_EQ(re(",", "g")->split("")->length(), 1u) << "the empty text is one empty piece";
}

TEST(EReg, Replace) {
    struct Case {
        const char* pattern;
        const char* options;
        const char* text;
        const char* by;
        const char* result;
    };
    const Case cases[] = {
        {"o", "", "foo", "0", "f0o"},
        {"o", "g", "foo", "0", "f00"},
        {"(\\w+)@(\\w+)", "g", "a@b c@d", "$2@$1", "b@a d@c"},
        {"(x)?y", "g", "y xy", "[$1]", "[] [x]"},
        {"a", "g", "aaa", "$$", "$$$"},
        {"a", "", "a", "$", "$"},
        {"a", "", "a", "$0$x$7", "$0$x$7"},  // not group references: kept as written
        {"x*", "g", "abc", "-", "-a-b-c-"},
        {"a*", "g", "baaac", "-", "-b--c-"},
        {"b", "g", "abc", "", "ac"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(show(re(c.pattern, c.options)->replace(String(c.text), String(c.by))), c.result)
            << c.pattern << " /" << c.options << " on '" << c.text << "' by '" << c.by << "'";
}

TEST(EReg, MapCallsBackWithTheMatch) {
    auto r = re("(\\d)(\\d)?", "g");
    auto swap = makeFunction(1, [](Args a) {
        auto* self = a[0].as<EReg>();
        String second = self->matched(2);
        return Dynamic(second.isNull() ? String("_") + self->matched(1) : second + self->matched(1));
    });
    EXPECT_EQ(show(r->map("a12b3c", Dynamic(swap))), "a21b_3c");
    EXPECT_EQ(show(re("\\d")->map("1 2", Dynamic(makeFunction(1, [](Args) { return Dynamic(7); })))), "7 2")
        << "without g only the first; results become text";

    // A callback that runs other matches on the same object does not disturb the walk.
    auto same = re("[a-z]", "g");
    auto nested = makeFunction(1, [](Args a) {
        auto* self = a[0].as<EReg>();
        String letter = self->matched(0);
        self->match("zzz");
        return Dynamic(letter.toUpperCase());
    });
    EXPECT_EQ(show(same->map("a-b-c", Dynamic(nested))), "A-B-C");
    EXPECT_EQ(thrownText([] { re("a")->map("a", 5); }), "Invalid call: 5 is not a function");
}

TEST(EReg, EscapeMakesALiteralPattern) {
    const String special("a.b*c+d?(e)[f]{g}|h^i$j\\k/l-m");
    auto literal = make<EReg>(EReg::escape(special), String("g"));
    EXPECT_TRUE(literal->match(special));
    EXPECT_EQ(show(literal->matched(0)), special.str());
    EXPECT_FALSE(make<EReg>(EReg::escape("a.c"), String())->match("abc"));
}

TEST(EReg, UnicodeClassesAndCaseFolding) {
    const char* word = "\xc3\xa9t\xc3\xa9";  // été
    auto w = re("^\\w+$");
    EXPECT_TRUE(w->match(word)) << "\\w knows letters beyond ASCII";
    EXPECT_TRUE(re("^.{3}$")->match(word)) << "a dot is one character, not one byte";
    EXPECT_TRUE(re("\xc3\x89T\xc3\x89", "i")->match(word)) << "case folding beyond ASCII";
    EXPECT_TRUE(re("^\\p{Lu}")->match("\xc3\x89x"));
    auto t = re("t");
    ASSERT_TRUE(t->match(word));
    EXPECT_EQ(toString(t->matchedPos()), "{ pos : 2, len : 1 }") << "positions count bytes";
}

TEST(EReg, InvalidUtf8IsSearchedByBytes) {
    const String broken(
        "ab\xff\xfe"
        "cd",
        6);
    auto r = re("c(d)", "g");
    ASSERT_TRUE(r->match(broken));
    EXPECT_EQ(toString(r->matchedPos()), "{ pos : 4, len : 2 }");
    EXPECT_EQ(show(r->replace(broken, "<$1>")), std::string("ab\xff\xfe<d>", 7));
    EXPECT_EQ(r->split(broken)->length(), 2u);
    EXPECT_EQ(re("x*", "g")->split(broken)->length(), 6u) << "empty matches step one byte";

    // A start inside a multi-byte character, and a limit that cuts one.
    const String word("\xc3\xa9t\xc3\xa9");
    auto t = re("t");
    EXPECT_TRUE(t->matchSub(word, 1, Dynamic()));
    EXPECT_EQ(toString(t->matchedPos()), "{ pos : 2, len : 1 }");
    EXPECT_TRUE(t->matchSub(word, 0, 4));
    // A pattern that needs UTF-8 on a text that is not: a clean error.
    EXPECT_EQ(thrownText([&] { re("\\x{100}")->match(broken); }).rfind("Regexp match error : ", 0), 0u);
}

TEST(EReg, IsReachableByName) {
    Class* c = Class::resolve("EReg");
    ASSERT_NE(c, nullptr);
    const Dynamic ctorArgs[] = {"(\\d+)", "g"};
    Dynamic r = c->construct(Args(ctorArgs));
    const Dynamic replaceArgs[] = {"a1b22", "#"};
    EXPECT_EQ(rt::callMethod(r, String("replace"), Args(replaceArgs)), Dynamic("a#b#"));
    const Dynamic badArgs[] = {"a", "q"};
    EXPECT_EQ(thrownText([&] { c->construct(Args(badArgs)); }), "Regexp unknown modifier : q");
}

// `map` hands the expression itself to its callback, so an expression must never live on the stack.
static_assert(!std::is_destructible_v<rt::EReg>, "EReg is made with make() only");
static_assert(!std::is_destructible_v<rt::Object>, "objects are freed by their last Ref");
