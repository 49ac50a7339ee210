// A bare VM given the text classes as globals reaches their members by name.
#include <gtest/gtest.h>

#include "lua/LuaJIT.hpp"

using kestrin::LuaJIT;
#include "runtime/core/Class.hpp"
#include "runtime/text/Json.hpp"
#include "runtime/text/List.hpp"
#include "runtime/text/StringBuf.hpp"
#include "runtime/text/StringTools.hpp"
#include "runtime/text/Template.hpp"
#include "runtime/text/Utf8.hpp"
#include "runtime/text/Xml.hpp"

using namespace rt;

namespace {

// What a class binding's `new` does: construct through the class.
Dynamic constructorOf(Class* c) {
    return Dynamic(makeFunction(Function::kVariadic, [c](Args a) { return c->construct(a); }));
}

}  // namespace

TEST(TextClassesFromLua, ReachMembersByName) {
    std::vector<std::string> errors;
    auto vm = make<LuaJIT>(Dynamic(makeFunction(1, [&](Args a) {
        errors.push_back(toString(arg(a, 0)).str());
        return Dynamic();
    })));
    // Only the base, string and table libraries are opened: `tostring` comes from base and
    // `table.concat` from table.
    vm->loadLibs(makeArray({"base", "string", "table"}));
    // The classes go in as globals, so statics such as `Xml.parse` are reached with a dot; the
    // three `new…` globals are plain functions built by `constructorOf`, since the chunk has no
    // other way to construct instances.
    vm->setVars(Dynamic(makeAnon({
        {String("Xml"), Dynamic(Xml::staticClass())},
        {String("Json"), Dynamic(Json::staticClass())},
        {String("StringTools"), Dynamic(StringTools::staticClass())},
        {String("Utf8"), Dynamic(Utf8::staticClass())},
        {String("newList"), constructorOf(List::staticClass())},
        {String("newTemplate"), constructorOf(Template::staticClass())},
        {String("newStringBuf"), constructorOf(StringBuf::staticClass())},
    })));
    // Worked expectations: `push` prepends, so add x, push w, add y joins as w+x+y with length 3;
    // `Utf8.length` counts two characters in the five bytes of é and €, and a lone \255 byte fails
    // validation; `addChar(233)` appends é as the two UTF-8 bytes C3 A9.
    const char* chunk = R"(
        local out = {}
        local doc = Xml.parse('<a k="v"><b/>t<c/></a>')
        local a = doc:firstElement()
        out[#out + 1] = a.nodeName .. '=' .. a:get('k')
        out[#out + 1] = tostring(a.nodeType == Xml.Element and doc.nodeType == Xml.XmlType.Document)
        local it = a:elements()
        while it:hasNext() do out[#out + 1] = it:next().nodeName end
        a:addChild(Xml.createPCData('<&>'))
        out[#out + 1] = a:toString()
        out[#out + 1] = Json.stringify(Json.parse('{"n":[1,2.5,"x"]}'))
        out[#out + 1] = StringTools.urlEncode('a b~\195\169')
        out[#out + 1] = tostring(Utf8.length('\195\169\226\130\172') .. ',' .. tostring(Utf8.validate('\255')))
        local l = newList()
        l:add('x'); l:push('w'); l:add('y')
        out[#out + 1] = l:join('+') .. '/' .. l.length
        local t = newTemplate('::foreach items::[::__current__::]::end:: ::name::')
        out[#out + 1] = t.execute({items = {1, 2}, name = 'n'})
        local b = newStringBuf()
        b:add('s'); b:addChar(233)
        out[#out + 1] = b:toString()
        return table.concat(out, '|')
    )";
    // The chunk's return value, the parts joined with '|', is what the test compares.
    Dynamic result = vm->execute(String(chunk), String("test"));
    // The errors are checked before the result, so a failure inside the chunk reports its own
    // message.
    EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors.front());
    EXPECT_EQ(toString(result), String("a=v|true|b|c|<a k=\"v\"><b/>t<c/>&lt;&amp;&gt;</a>|{\"n\":[1,2.5,\"x\"]}|"
                                       "a%20b%7E%C3%A9|2,false|w+x+y/3|[1][2] n|s\xC3\xA9"));
    vm->terminate();
}
