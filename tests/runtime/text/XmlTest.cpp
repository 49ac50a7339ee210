#include <gtest/gtest.h>

#include <functional>

#include "runtime/core/Class.hpp"
#include "runtime/core/Error.hpp"
#include "runtime/text/Xml.hpp"

using namespace rt;

namespace {

std::string parseError(const char* text) {
    try {
        Xml::parse(String(text));
    } catch (const Thrown& e) {
        return e.what();
    }
    return "no error";
}

std::vector<Ref<Xml>> collect(const Ref<Object>& iterator) {
    std::vector<Ref<Xml>> out;
    while (callMethod(Dynamic(iterator), String("hasNext"), {}).asBool())
        out.push_back(callMethod(Dynamic(iterator), String("next"), {}).ref<Xml>());
    return out;
}

}  // namespace

TEST(Xml, ParsesAndPrintsBackTheSameText) {
    const char* cases[] = {
        "<a x=\"1\" b=\"2\"><b/>text<c>more</c></a>",
        "<?xml version=\"1.0\"?><!DOCTYPE svg><svg/>",
        "<a><![CDATA[<not> & a tag]]><!-- note --></a>",
        "<p>a &lt; b &amp;&amp; c &gt; d</p><q t=\"&quot;x&quot; &lt;\"/>",
        "  <one/>\n<two/>  ",
    };
    for (const char* text : cases) EXPECT_EQ(Xml::parse(String(text))->toString(), String(text)) << text;
}

TEST(Xml, KeepsNodeKindsAttributeOrderAndFragments) {
    auto doc = Xml::parse(String("<?pi data?><!DOCTYPE x [<!ENTITY e \"<b>\">]><r z=\"1\" a=\"2\" m=\"3\">t<![CDATA[c]]><!--k--></r><s/>"));
    EXPECT_EQ(doc->get_nodeType(), Xml::Document);
    const auto& top = doc->children();
    ASSERT_EQ(top.size(), 4u);
    EXPECT_EQ(top[0]->get_nodeType(), Xml::ProcessingInstruction);
    EXPECT_EQ(top[0]->get_nodeValue(), String("pi data"));
    EXPECT_EQ(top[1]->get_nodeType(), Xml::DocType);
    EXPECT_EQ(top[1]->get_nodeValue(), String("x [<!ENTITY e \"<b>\">]"));  // the ">" inside the subset does not end it
    Ref<Xml> r = doc->firstElement();
    EXPECT_EQ(r->get_nodeName(), String("r"));
    std::vector<std::string> names;
    for (const auto& a : r->attributeList()) names.push_back(a.first.str());
    EXPECT_EQ(names, (std::vector<std::string>{"z", "a", "m"}));
    ASSERT_EQ(r->children().size(), 3u);
    EXPECT_EQ(r->children()[0]->get_nodeType(), Xml::PCData);
    EXPECT_EQ(r->children()[1]->get_nodeType(), Xml::CData);
    EXPECT_EQ(r->children()[2]->get_nodeType(), Xml::Comment);
    EXPECT_EQ(top[3]->get_nodeName(), String("s"));
}

TEST(Xml, DecodesEntitiesAndKeepsUnknownReferences) {
    auto doc = Xml::parse(String("<a v=\"&#65;&#x42;&apos;\">&lt;&gt;&amp;&quot;&#233;&#x1F600; &custom; &#0; & x</a>"));
    Ref<Xml> a = doc->firstElement();
    EXPECT_EQ(a->get(String("v")), String("AB'"));
    EXPECT_EQ(a->firstChild()->get_nodeValue(), String("<>&\"\xC3\xA9\xF0\x9F\x98\x80 &custom; &#0; & x"));
}

TEST(Xml, ReportsMalformedTextWithItsPosition) {
    struct Case { const char* text; const char* message; };
    const Case cases[] = {
        {"<a>\n  <b></a>", "Expected </b> but found </a> at line 2, column 6"},
        {"<a><b>", "Unclosed node <b> at line 1, column 4"},
        {"</a>", "Unexpected </a>"},
        {"<a x=1/>", "Expected quoted value of attribute x"},
        {"<a x=\"1\" x=\"2\"/>", "Duplicate attribute x"},
        {"<a x=\"1/>", "Unclosed value of attribute x"},
        {"<!-- open", "Unclosed comment"},
        {"<![CDATA[ open", "Unclosed CDATA"},
        {"<!DOCTYPE x [ <!ENTITY a \">\"> ", "Unclosed DOCTYPE"},
        {"< a/>", "Invalid character after <"},
        {"<a", "Unclosed tag <a"},
    };
    for (const auto& c : cases) EXPECT_NE(parseError(c.text).find(c.message), std::string::npos) << c.text << " -> " << parseError(c.text);
}

// The check for a repeated attribute stays linear in a tag with very many of them.
TEST(Xml, FindsARepeatedAttributeAmongMany) {
    for (const size_t count : {size_t(3), size_t(100000)}) {
        std::string tag = "<a";
        for (size_t i = 0; i < count; ++i) tag += " n" + std::to_string(i) + "=\"\"";
        EXPECT_EQ(Xml::parse(String(tag + "/>"))->firstElement()->attributeList().size(), count);
        EXPECT_NE(parseError((tag + " n1=\"\"/>").c_str()).find("Duplicate attribute n1"), std::string::npos) << count;
    }
}

TEST(Xml, MovingANodeTakesItOutOfItsOldParent) {
    auto doc = Xml::parse(String("<a><x/><y/></a><b/>"));
    Ref<Xml> a = doc->firstElement();
    Ref<Xml> b = doc->children()[1];
    Ref<Xml> x = a->firstElement();
    b->addChild(x);
    EXPECT_EQ(x->get_parent(), b);
    EXPECT_EQ(doc->toString(), String("<a><y/></a><b><x/></b>"));
    a->insertChild(x, 0);
    EXPECT_EQ(doc->toString(), String("<a><x/><y/></a><b/>"));
    a->insertChild(x, 99);  // moving within one parent, position clipped
    EXPECT_EQ(a->toString(), String("<a><y/><x/></a>"));
    EXPECT_TRUE(a->removeChild(x));
    EXPECT_FALSE(a->removeChild(x));
    EXPECT_EQ(x->get_parent(), Ref<Xml>());
    EXPECT_THROW(x->addChild(x), Thrown);
    b->addChild(x);
    EXPECT_THROW(x->addChild(doc), Thrown);  // an ancestor below its descendant would be a cycle
}

TEST(Xml, IteratorsWalkASnapshot) {
    auto doc = Xml::parse(String("<r><p/>t<q/><p/></r>"));
    Ref<Xml> r = doc->firstElement();
    auto all = collect(r->iterator());
    EXPECT_EQ(all.size(), 4u);
    auto elements = r->elements();
    while (!r->children().empty()) r->removeChild(r->children().front());
    EXPECT_EQ(collect(elements).size(), 3u);
    for (auto& n : all) r->addChild(n);
    EXPECT_EQ(collect(r->elementsNamed(String("p"))).size(), 2u);
}

TEST(Xml, RefusesMembersThatTheNodeKindDoesNotHave) {
    auto text = Xml::createPCData(String("t"));
    EXPECT_THROW(text->get_nodeName(), Thrown);
    EXPECT_THROW(text->addChild(Xml::createElement(String("e"))), Thrown);
    EXPECT_THROW(text->get(String("x")), Thrown);
    EXPECT_THROW(Xml::createElement(String("e"))->get_nodeValue(), Thrown);
    EXPECT_THROW(Xml::createDocument()->set(String("a"), String("b")), Thrown);
}

TEST(Xml, CreatedNodesPrintEscaped) {
    auto e = Xml::createElement(String("e"));
    e->set(String("q"), String("say \"<hi>\" & go"));
    e->set(String("z"), String("1"));
    e->set(String("q"), String("again"));  // replaced in place, order kept
    e->addChild(Xml::createPCData(String("a<b & \"c\"")));
    e->addChild(Xml::createCData(String("x]]>y")));
    e->addChild(Xml::createComment(String(" c ")));
    e->addChild(Xml::createDocType(String("html")));
    e->addChild(Xml::createProcessingInstruction(String("pi")));
    EXPECT_EQ(e->toString(), String("<e q=\"again\" z=\"1\">a&lt;b &amp; \"c\"<![CDATA[x]]]]><![CDATA[>y]]><!-- c --><!DOCTYPE html><?pi?></e>"));
    auto back = Xml::parse(e->toString())->firstElement();
    EXPECT_EQ(back->children()[1]->get_nodeValue(), String("x]]"));
    EXPECT_EQ(back->children()[2]->get_nodeValue(), String(">y"));
}

// What would end a comment or a processing instruction early cannot go into one, nor markup into
// a name: printed, it would read back as other nodes.
TEST(Xml, RefusesTextThatWouldEndItsNodeEarly) {
    auto text = [](const char* s) { return String(s); };
    const std::vector<std::pair<std::function<void()>, std::string>> cases = {
        {[&] { Xml::createComment(text("a--><evil/><!--b")); }, "Xml: a comment cannot hold \"-->\""},
        {[&] { Xml::createProcessingInstruction(text("x?><evil/>")); }, "processing instruction cannot hold \"?>\""},
        {[&] { Xml::createComment(text("ok"))->set_nodeValue(text("-->")); }, "comment cannot hold"},
        {[&] { Xml::createElement(text("a b")); }, "Xml: invalid element name \"a b\""},
        {[&] { Xml::createElement(text("a><evil/")); }, "invalid element name"},
        {[&] { Xml::createElement(text("")); }, "invalid element name"},
        {[&] { Xml::createElement(text("1a")); }, "invalid element name"},
        {[&] { Xml::createElement(text("a"))->set_nodeName(text("a\"")); }, "invalid element name"},
        {[&] { Xml::createElement(text("a"))->set(text("x=\"1\" y"), text("2")); }, "Xml: invalid attribute name"},
        {[&] { Xml::createElement(text("a"))->set(text("x/>"), text("2")); }, "invalid attribute name"},
    };
    for (const auto& [fn, expected] : cases) {
        std::string thrown = "no error";
        try {
            fn();
        } catch (const Thrown& e) {
            thrown = e.what();
        }
        EXPECT_NE(thrown.find(expected), std::string::npos) << thrown;
    }
    EXPECT_EQ(Xml::createComment(text("a -- b ->"))->toString(), text("<!--a -- b ->-->"));
    auto named = Xml::createElement(text("svg:g-1.x"));
    named->set(text("xlink:href"), text("#a"));
    named->set(text("_\xc3\xa9"), text("1"));
    EXPECT_EQ(named->toString(), text("<svg:g-1.x xlink:href=\"#a\" _\xc3\xa9=\"1\"/>"));
}

TEST(Xml, DeepNestingNeitherOverflowsNorLeaks) {
    const int depth = 200000;
    std::string text;
    for (int i = 0; i < depth; ++i) text += "<d>";
    for (int i = 0; i < depth; ++i) text += "</d>";
    auto doc = Xml::parse(String(text));
    EXPECT_EQ(doc->toString().length(), text.size() - 4 + 1);  // the innermost prints as <d/>
    WeakRef<Xml> inner;
    {
        Ref<Xml> n = doc->firstElement();
        while (n->firstChild()) n = n->firstChild();
        inner = WeakRef<Xml>(n);
    }
    doc = nullptr;
    EXPECT_TRUE(inner.expired());
    // The same chain built leaf by leaf, as a script does, and an ancestor still refused in it.
    Ref<Xml> root = Xml::createElement(String("d"));
    Ref<Xml> leaf = root;
    for (int i = 1; i < depth; ++i) {
        Ref<Xml> n = Xml::createElement(String("d"));
        leaf->addChild(n);
        leaf = n;
    }
    EXPECT_EQ(root->toString().length(), text.size() - 4 + 1);
    Ref<Xml> second = root->firstChild();
    EXPECT_THROW(leaf->addChild(second), Thrown);
    EXPECT_EQ(second->get_parent(), root);
}

TEST(Xml, IsReachableByName) {
    Class* c = Class::resolve("Xml");
    ASSERT_NE(c, nullptr);
    Dynamic text(String("<a k=\"v\"><b/></a>"));
    Dynamic doc = callMethod(Dynamic(c), String("parse"), Args(&text, 1));
    Dynamic a = callMethod(doc, String("firstElement"), {});
    EXPECT_EQ(getField(a, String("nodeName")).asString(), String("a"));
    EXPECT_TRUE(equals(getField(a, String("nodeType")), getField(Dynamic(c), String("Element"))));
    Dynamic key(String("k"));
    EXPECT_EQ(callMethod(a, String("get"), Args(&key, 1)).asString(), String("v"));
    Dynamic types = getField(Dynamic(c), String("XmlType"));
    EXPECT_EQ(getField(types, String("ProcessingInstruction")).asInt(), 5);
    EXPECT_EQ(getField(types, String("Document")).asInt(), 6);
    for (const char* name : {"createElement", "createPCData", "createCData", "createComment", "createDocType",
                             "createProcessingInstruction", "createDocument"})
        EXPECT_TRUE(c->findStatic(name)) << name;
    for (const char* name : {"nodeValue", "parent", "set", "remove", "exists", "attributes", "iterator", "elements",
                             "elementsNamed", "firstChild", "addChild", "removeChild", "insertChild", "toString"})
        EXPECT_TRUE(c->findMember(name)) << name;
}
