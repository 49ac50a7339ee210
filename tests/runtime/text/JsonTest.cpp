#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>

#include <unistd.h>

#include "runtime/core/Class.hpp"
#include "runtime/core/Containers.hpp"
#include "runtime/core/Error.hpp"
#include "runtime/text/Json.hpp"
#include "runtime/text/List.hpp"

using namespace rt;

namespace {

std::string parseError(const std::string& text) {
    try {
        Json::parse(String(text));
    } catch (const Thrown& e) {
        return e.what();
    }
    return "no error";
}

String roundTrip(const char* text) { return Json::stringify(Json::parse(String(text))); }

}  // namespace

TEST(Json, KeepsFieldOrderAndWholeNumbers) {
    Dynamic v =
        Json::parse(String(R"({"z":1,"a":[true,false,null],"m":{"y":-2,"b":2.5},"big":12345678901,"f":3.0,"e":1e2})"));
    auto* obj = v.as<Anon>();
    ASSERT_NE(obj, nullptr);
    std::vector<std::string> names;
    for (const auto& f : obj->fields()) names.push_back(f.first.str());
    EXPECT_EQ(names, (std::vector<std::string>{"z", "a", "m", "big", "f", "e"}));
    EXPECT_EQ(obj->get("z").type(), Dynamic::Type::Int);
    EXPECT_EQ(obj->get("big").type(), Dynamic::Type::Int64);
    EXPECT_EQ(obj->get("big").asInt64(), 12345678901LL);
    EXPECT_EQ(obj->get("f").type(), Dynamic::Type::Float);
    EXPECT_EQ(obj->get("a").as<Array>()->length(), 3u);
    EXPECT_EQ(Json::stringify(v),
              String(R"({"z":1,"a":[true,false,null],"m":{"y":-2,"b":2.5},"big":12345678901,"f":3,"e":100})"));
}

TEST(Json, WritesNumbersThatReadBackUnchanged) {
    struct Case {
        Dynamic value;
        const char* text;
    };
    const Case cases[] = {
        {Dynamic(3.0), "3"},
        {Dynamic(-0.5), "-0.5"},
        {Dynamic(0.1 + 0.2), "0.30000000000000004"},
        {Dynamic(1e300), "1e+300"},
        {Dynamic(std::nan("")), "null"},
        {Dynamic(INFINITY), "null"},
        {Dynamic((long long)INT64_MIN), "-9223372036854775808"},
    };
    for (const auto& c : cases) EXPECT_EQ(Json::stringify(c.value), String(c.text)) << c.text;
    EXPECT_EQ(Json::parse(String("0.30000000000000004")).asFloat(), 0.1 + 0.2);
    EXPECT_EQ(Json::parse(String("-9223372036854775808")).asInt64(), INT64_MIN);
    EXPECT_EQ(Json::parse(String("18446744073709551616")).type(), Dynamic::Type::Float);
}

TEST(Json, EscapesStringsAndKeepsUtf8) {
    EXPECT_EQ(Json::stringify(Dynamic(String("q\"b\\n\n\t\x01 \xC3\xA9/"))), String(R"("q\"b\\n\n\t\u0001 é/")"));
    EXPECT_EQ(Json::parse(String(R"("\u00e9\ud83d\ude00\/\b\f\r")")).asString(),
              String("\xC3\xA9\xF0\x9F\x98\x80/\b\f\r"));
    // A lone surrogate cannot be UTF-8; it reads as the replacement character.
    EXPECT_EQ(Json::parse(String(R"("\ud800x")")).asString(), String("\xEF\xBF\xBDx"));
    std::string nul("\"a\\u0000b\"");
    EXPECT_EQ(Json::parse(String(nul)).asString().length(), 3u);
    EXPECT_EQ(roundTrip(R"(["a\u0000b"])"), String(R"(["a\u0000b"])"));
}

// Bytes that are not UTF-8 (stray continuations, bad leads, overlong forms, encoded surrogates,
// cut-off sequences) read and write as U+FFFD, one per bad byte, so every text written is JSON.
TEST(Json, MalformedUtf8BecomesReplacementCharacters) {
    const std::string bad[] = {"\x80", "\xFF", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE2\x82"};
    const std::string fffd = "\xEF\xBF\xBD";
    for (const std::string& b : bad) {
        std::string expected = "a";
        for (size_t i = 0; i < b.size(); ++i) expected += fffd;
        expected += "z";
        EXPECT_EQ(Json::parse(String("\"a" + b + "z\"")).asString().str(), expected);
        EXPECT_EQ(Json::parse(String("{\"a" + b + "z\":1}")).as<Anon>()->fieldNames().at(0).str(), expected);
        EXPECT_EQ(Json::stringify(Dynamic(String("a" + b + "z"))).str(), "\"" + expected + "\"");
        EXPECT_EQ(Json::parse(String("\"\\n" + b + "\"")).asString().str().substr(1),
                  expected.substr(1, expected.size() - 2));
    }
    EXPECT_EQ(roundTrip("[\"\xC3\xA9\xF0\x9F\x98\x80\"]"), String("[\"\xC3\xA9\xF0\x9F\x98\x80\"]"));
}

// A strict reader accepts what we write from bad bytes and gets the replacement characters.
TEST(Json, StrictReaderAcceptsWhatWeWrite) {
    char path[] = "/tmp/kestrin-json-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    std::ofstream(path, std::ios::binary) << Json::stringify(Dynamic(String("x\xC0\xAF\xED\xA0\x80y"))).str();
    const std::string command = std::string(
                                    "python3 -c \"import json,sys; v=json.loads(open(sys.argv[1],'rb').read()); "
                                    "sys.exit(0 if v == 'x' + chr(0xFFFD)*5 + 'y' else 1)\" ") +
                                path;
    EXPECT_EQ(std::system(command.c_str()), 0);
    std::remove(path);
}

TEST(Json, NegativeZeroKeepsItsSign) {
    EXPECT_EQ(Json::stringify(Dynamic(-0.0)), String("-0.0"));
    for (const char* text : {"-0.0", "-0", "-0e0"}) {
        const Dynamic v = Json::parse(String(text));
        EXPECT_TRUE(v.type() == Dynamic::Type::Float && v.asFloat() == 0 && std::signbit(v.asFloat())) << text;
    }
    EXPECT_EQ(Json::parse(String("0")).type(), Dynamic::Type::Int);
    EXPECT_EQ(roundTrip("[-0.0,0]"), String("[-0.0,0]"));
}

TEST(Json, ReportsMalformedTextWithItsLineAndColumn) {
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"", "unexpected end of text at line 1, column 1"},
        {"{\"a\":1,}", "expected a field name but found '}' at line 1, column 8"},
        {"[1 2]", "expected ',' or ']' but found '2' at line 1, column 4"},
        {"{\"a\" 1}", "expected ':' but found '1' at line 1, column 6"},
        {"tru", "unexpected 't' at line 1, column 1"},
        {"01", "leading zero"},
        {"1.", "expected a digit after '.'"},
        {"\"abc", "unclosed string"},
        {"\"a\nb\"", "control character in a string"},
        {"\"\\x\"", "invalid escape"},
        {"\"\\u12G4\"", "invalid \\u escape"},
        {"[1] x", "unexpected 'x' after the value at line 1, column 5"},
        {"{\"a\": 1,\n \"b\": }", "unexpected '}' at line 2, column 7"},  // a later line, counted from its start
        {"NaN", "unexpected 'N'"},
    };
    for (const auto& c : cases) {
        std::string e = parseError(c.text);
        EXPECT_EQ(e.rfind("Invalid JSON: ", 0), 0u) << e;
        EXPECT_NE(e.find(c.message), std::string::npos) << c.text << " -> " << e;
    }
    EXPECT_THROW(Json::parse(String()), Thrown);
}

// A UTF-8 byte-order mark before the value is no fault; anywhere else it is.
TEST(Json, PassesOverAByteOrderMark) {
    EXPECT_EQ(Json::stringify(Json::parse(String("\xEF\xBB\xBF {\"a\": [1]}"))), String(R"({"a":[1]})"));
    EXPECT_NE(parseError("[1, \xEF\xBB\xBF 2]").find("unexpected byte 239"), std::string::npos);
}

TEST(Json, RefusesNestingPastTheLimitOnBothSides) {
    std::string ok(Json::kMaxDepth, '['), deep(Json::kMaxDepth + 1, '[');
    ok += std::string(Json::kMaxDepth, ']');
    deep += std::string(Json::kMaxDepth + 1, ']');
    EXPECT_EQ(Json::stringify(Json::parse(String(ok))).length(), ok.size());
    EXPECT_EQ(Json::kMaxDepth, 100);  // as deep as a value may cross to Lua (docs/scripting.md)
    EXPECT_NE(parseError(deep).find("nesting deeper than 100"), std::string::npos);
    EXPECT_NE(parseError(std::string(1000000, '[')).find("nesting deeper"), std::string::npos);

    auto self = make<Anon>();
    self->set(String("me"), Dynamic(self));
    EXPECT_THROW(Json::stringify(Dynamic(self)), Thrown);
    self->remove("me");  // break the cycle the test made
    // The same record twice side by side is not a cycle.
    auto leaf = makeAnon({{String("x"), 1}});
    EXPECT_EQ(Json::stringify(Dynamic(makeArray({Dynamic(leaf), Dynamic(leaf)}))), String(R"([{"x":1},{"x":1}])"));
}

TEST(Json, StringifiesContainersWithReplacerAndIndent) {
    auto map = make<StringMap>();
    map->set(String("k"), Dynamic(1));
    auto list = make<List>();
    list->add(Dynamic(String("a")));
    auto fn = makeFunction(0, [](Args) { return Dynamic(); });
    auto rec = makeAnon({{String("map"), Dynamic(map)},
                         {String("list"), Dynamic(list)},
                         {String("skip"), Dynamic(fn)},
                         {String("none"), Dynamic()},
                         {String("empty"), Dynamic(makeArray())}});
    EXPECT_EQ(Json::stringify(Dynamic(rec)), String(R"({"map":{"k":1},"list":["a"],"none":null,"empty":[]})"));
    EXPECT_EQ(Json::stringify(
                  Dynamic(makeAnon({{String("a"), Dynamic(makeArray({1, 2}))}, {String("b"), Dynamic(make<Anon>())}})),
                  Dynamic(), Dynamic(String("  "))),
              String("{\n  \"a\": [\n    1,\n    2\n  ],\n  \"b\": {}\n}"));
    auto doubler = makeFunction(2, [](Args a) { return a[1].isInt() ? Dynamic(a[1].asInt() * 2) : a[1]; });
    EXPECT_EQ(Json::stringify(Json::parse(String(R"({"a":1,"b":[2,"x"]})")), Dynamic(doubler), Dynamic(1)),
              String("{\n \"a\": 2,\n \"b\": [\n  4,\n  \"x\"\n ]\n}"));
}

TEST(Json, IsReachableByName) {
    Class* c = Class::resolve("Json");
    ASSERT_NE(c, nullptr);
    Dynamic text(String(R"({"b":[1,2]})"));
    Dynamic v = callMethod(Dynamic(c), String("parse"), Args(&text, 1));
    EXPECT_EQ(callMethod(Dynamic(c), String("stringify"), Args(&v, 1)).asString(), text.asString());
}
