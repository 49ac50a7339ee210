#include <gtest/gtest.h>

#include "runtime/core/Class.hpp"
#include "runtime/core/Containers.hpp"
#include "runtime/core/Error.hpp"
#include "runtime/text/List.hpp"
#include "runtime/text/Template.hpp"

using namespace rt;

namespace {

// The listing page's record, as the page server hands it over.
Dynamic listing() {
    auto entry = [](const char* name, Dynamic size) {
        return Dynamic(makeAnon({{String("name"), name}, {String("path"), name}, {String("size"), size}}));
    };
    return Dynamic(makeAnon({
        {String("address"), "Lua Server 127.0.0.1:2000"},
        {String("path"), "/docs/"},
        {String("files"), Dynamic(makeArray({entry("a.txt", 12), entry("b.bin", "3KB")}))},
        {String("dirs"), Dynamic(makeArray())},
        {String("owner"), Dynamic(makeAnon({{String("name"), "ann"}, {String("age"), 41}}))},
    }));
}

String run(const char* source, const Dynamic& context = listing(), const Dynamic& macros = Dynamic()) {
    return Template(String(source)).execute(context, macros);
}

std::string templateError(const char* source) {
    try {
        run(source);
    } catch (const Thrown& e) {
        return e.what();
    }
    return "no error";
}

}  // namespace

TEST(Template, FillsPlaceholdersBlocksAndLoops) {
    struct Case {
        const char* source;
        const char* expected;
    };
    const Case cases[] = {
        {"<h1>::path::</h1>", "<h1>/docs/</h1>"},
        {"::owner.name:: is ::owner.age::", "ann is 41"},
        {"[::missing::] [::owner.missing.deeper::]", "[null] [null]"},
        {"::foreach files::<a href=\"::path::\">::name:: (::size::) on ::address::</a>::end::",
         "<a href=\"a.txt\">a.txt (12) on Lua Server 127.0.0.1:2000</a><a href=\"b.bin\">b.bin (3KB) on Lua Server "
         "127.0.0.1:2000</a>"},
        {"::foreach dirs::x::end::none", "none"},
        {"::foreach files::::if (size == 12)::small::elseif (size == \"3KB\")::kb::else::?::end::;::end::",
         "small;kb;"},
        {"::if dirs::has::end::|::if nothing::x::else::no::end::", "has|no"},
        {"::if owner.age > 40 && !(owner.name == 'bob')::yes::end::", "yes"},
        {"::owner.age + 1:: ::owner.age * 2 - 2:: ::owner.age / 2:: ::owner.age % 5:: ::'n:' + owner.name::",
         "42 80 20.5 1 n:ann"},
        {"::foreach files::::__current__.name::,::end::", "a.txt,b.bin,"},
        {"a:b :: c", "a:b :: c"},  // an unclosed "::" is text
    };
    for (const auto& c : cases) EXPECT_EQ(run(c.source), String(c.expected)) << c.source;
}

TEST(Template, InsertsValuesWithoutEscaping) {
    // The error page passes markup in its record, and the SVG button builds SVG text.
    auto ctx = makeAnon(
        {{String("content"), "<h1>404 Not Found</h1>"}, {String("code"), 404}, {String("status"), "Not Found"}});
    EXPECT_EQ(run("<title>::code:: ::status::</title>::content::", Dynamic(ctx)),
              String("<title>404 Not Found</title><h1>404 Not Found</h1>"));
}

TEST(Template, IteratesListsAndIterators) {
    auto list = make<List>();
    list->add(Dynamic(1));
    list->add(Dynamic(2));
    auto ctx = makeAnon({{String("l"), Dynamic(list)}});
    EXPECT_EQ(run("::foreach l::<::__current__::>::end::", Dynamic(ctx)), String("<1><2>"));
    ctx->set(String("it"), Dynamic(list->iterator()));
    EXPECT_EQ(run("::foreach it::::__current__::::end::", Dynamic(ctx)), String("12"));
    ctx->set(String("n"), Dynamic(5));
    EXPECT_NE(templateError("::foreach owner.age::x::end::").find("cannot iterate over 41"), std::string::npos);
}

TEST(Template, CallsMacrosWithAResolverAndArguments) {
    auto macros = makeAnon({{String("link"), Dynamic(makeFunction(3, [](Args a) {
                                 Dynamic name(String("path"));
                                 String path = callFunction(a[0], Args(&name, 1)).asString();
                                 return Dynamic(String("<a href='") + path + "'>" + toString(a[1]) + "/" +
                                                toString(a[2]) + "</a>");
                             }))}});
    EXPECT_EQ(run("$$link(plain text, ::owner.age + 1::)!", listing(), Dynamic(macros)),
              String("<a href='/docs/'>plain text/42</a>!"));
    EXPECT_EQ(run("costs $$ 5"), String("costs $$ 5"));
    EXPECT_NE(templateError("$$nope()").find("unknown macro nope"), std::string::npos);
}

TEST(Template, RefusesMalformedTemplates) {
    struct Case {
        const char* source;
        const char* message;
    };
    const Case cases[] = {
        {"::if x::open", "unclosed ::if::"},
        {"::foreach files::open", "unclosed ::foreach::"},
        {"text::end::", "unexpected ::end:: at position 4"},
        {"::else::", "unexpected ::else::"},
        {"::if a::x::else::y::elseif b::z::end::", "unexpected ::elseif b:: in ::if::"},
        {"::a +::", "missing operand"},
        {"::(a::", "missing ')'"},
        {"::'open::", "unclosed text"},
        {"::a b::", "unexpected 'b'"},
        {"::  ::", "empty expression"},
    };
    for (const auto& c : cases) {
        std::string e = templateError(c.source);
        EXPECT_EQ(e.rfind("Template error: ", 0), 0u) << e;
        EXPECT_NE(e.find(c.message), std::string::npos) << c.source << " -> " << e;
    }
    std::string deep;
    for (int i = 0; i < 100000; ++i) deep += "::if x::";
    EXPECT_NE(templateError(deep.c_str()).find("nested too deep"), std::string::npos);
    std::string parens = "::" + std::string(100000, '(') + "::";
    EXPECT_NE(templateError(parens.c_str()).find("nesting too deep"), std::string::npos);
}

TEST(Template, IsReachableByName) {
    Class* c = Class::resolve("Template");
    ASSERT_NE(c, nullptr);
    Dynamic source(String("hi ::name::"));
    Dynamic t = c->construct(Args(&source, 1));
    const Dynamic args[] = {Dynamic(makeAnon({{String("name"), "you"}})), Dynamic()};
    EXPECT_EQ(callMethod(t, String("execute"), Args(args, 2)).asString(), String("hi you"));
}
