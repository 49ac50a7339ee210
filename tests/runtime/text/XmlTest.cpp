/*
 * Tests the Xml tree: parsing text into typed nodes and printing it back byte for byte, decoding
 * references and DOCTYPE entities, error messages with positions, moving nodes between parents,
 * snapshot iterators, per-kind refusal of members, escaping of created nodes, very deep trees, and
 * byte-order marks and UTF-16 input. parseError turns a parse into its thrown message, or "no
 * error" on success, so a missing failure shows up as an unmatched substring. collect drains an
 * iterator through hasNext and next called by name, the way a script does.
 */
#include <gtest/gtest.h>

#include <functional>

#include "runtime/core/Class.hpp"
#include "runtime/core/Error.hpp"
#include "runtime/text/Xml.hpp"

using namespace rt;

namespace {

std::string parseError(const std::string& text) {
    try {
        Xml::parse(String(text));
    } catch (const Thrown& e) {
        return e.what();
    }
    return "no error";
}

// The iterator is driven only through callMethod, so this checks the dynamic members rather than
// C++ ones.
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
    // Decoded references must print back in their escaped form, and whitespace between top-level
    // nodes must be kept, or the round trip differs.
    for (const char* text : cases) EXPECT_EQ(Xml::parse(String(text))->toString(), String(text)) << text;
}

TEST(Xml, KeepsNodeKindsAttributeOrderAndFragments) {
    auto doc = Xml::parse(String(
        "<?pi data?><!DOCTYPE x [<!ENTITY e \"<b>\">]><r z=\"1\" a=\"2\" m=\"3\">t<![CDATA[c]]><!--k--></r><s/>"));
    EXPECT_EQ(doc->get_nodeType(), Xml::Document);
    const auto& top = doc->children();
    // Four top-level nodes: the instruction, the DOCTYPE, r and s. A document may therefore hold
    // more than one element at the top.
    ASSERT_EQ(top.size(), 4u);
    EXPECT_EQ(top[0]->get_nodeType(), Xml::ProcessingInstruction);
    EXPECT_EQ(top[0]->get_nodeValue(), String("pi data"));
    EXPECT_EQ(top[1]->get_nodeType(), Xml::DocType);
    EXPECT_EQ(top[1]->get_nodeValue(), String("x [<!ENTITY e \"<b>\">]"));  // the ">" inside the subset does not end it
    Ref<Xml> r = doc->firstElement();
    EXPECT_EQ(r->get_nodeName(), String("r"));
    std::vector<std::string> names;
    for (const auto& a : r->attributeList()) names.push_back(a.first.str());
    // The order is z, a, m as written; a sorted map would give a, m, z.
    EXPECT_EQ(names, (std::vector<std::string>{"z", "a", "m"}));
    ASSERT_EQ(r->children().size(), 3u);
    EXPECT_EQ(r->children()[0]->get_nodeType(), Xml::PCData);
    EXPECT_EQ(r->children()[1]->get_nodeType(), Xml::CData);
    EXPECT_EQ(r->children()[2]->get_nodeType(), Xml::Comment);
    EXPECT_EQ(top[3]->get_nodeName(), String("s"));
}

TEST(Xml, DecodesEntitiesAndKeepsUnknownReferences) {
    auto doc =
        Xml::parse(String("<a v=\"&#65;&#x42;&apos;\">&lt;&gt;&amp;&quot;&#233;&#x1F600; &custom; &#0; & x</a>"));
    Ref<Xml> a = doc->firstElement();
    // Decimal and hex character references and &apos; are decoded inside attribute values as well
    // as in text.
    EXPECT_EQ(a->get(String("v")), String("AB'"));
    // &#233; becomes two UTF-8 bytes and &#x1F600; four. The undeclared &custom;, &#0; and a bare
    // "&" are kept as written instead of failing the parse.
    EXPECT_EQ(a->firstChild()->get_nodeValue(), String("<>&\"\xC3\xA9\xF0\x9F\x98\x80 &custom; &#0; & x"));
}

TEST(Xml, ReportsMalformedTextWithItsPosition) {
    struct Case {
        const char* text;
        const char* message;
    };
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
    for (const auto& c : cases)
        EXPECT_NE(parseError(c.text).find(c.message), std::string::npos) << c.text << " -> " << parseError(c.text);
}

// The check for a repeated attribute stays linear in a tag with very many of them.
TEST(Xml, FindsARepeatedAttributeAmongMany) {
    for (const size_t count : {size_t(3), size_t(100000)}) {
        std::string tag = "<a";
        for (size_t i = 0; i < count; ++i) tag += " n" + std::to_string(i) + "=\"\"";
        // Without the repeat, all count attributes are kept, in number.
        EXPECT_EQ(Xml::parse(String(tag + "/>"))->firstElement()->attributeList().size(), count);
        // The duplicate is the last attribute, so it must be checked against every earlier name;
        // the test needs that to stay linear at 100000.
        EXPECT_NE(parseError((tag + " n1=\"\"/>").c_str()).find("Duplicate attribute n1"), std::string::npos) << count;
    }
}

TEST(Xml, MovingANodeTakesItOutOfItsOldParent) {
    auto doc = Xml::parse(String("<a><x/><y/></a><b/>"));
    Ref<Xml> a = doc->firstElement();
    Ref<Xml> b = doc->children()[1];
    Ref<Xml> x = a->firstElement();
    // x still has parent a here; addChild detaches it first, so it is never in two child lists.
    b->addChild(x);
    EXPECT_EQ(x->get_parent(), b);
    EXPECT_EQ(doc->toString(), String("<a><y/></a><b><x/></b>"));
    a->insertChild(x, 0);
    EXPECT_EQ(doc->toString(), String("<a><x/><y/></a><b/>"));
    a->insertChild(x, 99);  // moving within one parent, position clipped
    EXPECT_EQ(a->toString(), String("<a><y/><x/></a>"));
    // removeChild reports whether the node was a child; the second call finds nothing and returns
    // false.
    EXPECT_TRUE(a->removeChild(x));
    EXPECT_FALSE(a->removeChild(x));
    EXPECT_EQ(x->get_parent(), Ref<Xml>());
    // A node under itself is refused, like any other cycle.
    EXPECT_THROW(x->addChild(x), Thrown);
    b->addChild(x);
    EXPECT_THROW(x->addChild(doc), Thrown);  // an ancestor below its descendant would be a cycle
}

TEST(Xml, IteratorsWalkASnapshot) {
    auto doc = Xml::parse(String("<r><p/>t<q/><p/></r>"));
    Ref<Xml> r = doc->firstElement();
    // The plain iterator yields every child, including the text "t", so four in all.
    auto all = collect(r->iterator());
    EXPECT_EQ(all.size(), 4u);
    auto elements = r->elements();
    while (!r->children().empty()) r->removeChild(r->children().front());
    // The elements iterator was made before r was emptied and still yields its three elements,
    // because it walks a copy taken when it was made.
    EXPECT_EQ(collect(elements).size(), 3u);
    for (auto& n : all) r->addChild(n);
    // Re-adding all four restores r; elementsNamed keeps only the two named p.
    EXPECT_EQ(collect(r->elementsNamed(String("p"))).size(), 2u);
}

TEST(Xml, RefusesMembersThatTheNodeKindDoesNotHave) {
    auto text = Xml::createPCData(String("t"));
    // A text node has no name, children or attributes; an element has no value; a document has no
    // attributes. Each such access throws instead of returning an empty value.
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
    // In text only < and & are escaped. Quotes stay as they are, while the attribute above escapes
    // them.
    e->addChild(Xml::createPCData(String("a<b & \"c\"")));
    // "]]>" cannot sit inside one CDATA section. It prints as two sections split between "]]" and
    // ">", which read back as two nodes.
    e->addChild(Xml::createCData(String("x]]>y")));
    e->addChild(Xml::createComment(String(" c ")));
    e->addChild(Xml::createDocType(String("html")));
    e->addChild(Xml::createProcessingInstruction(String("pi")));
    EXPECT_EQ(e->toString(), String("<e q=\"again\" z=\"1\">a&lt;b &amp; \"c\"<![CDATA[x]]]]><![CDATA[>y]]><!-- c "
                                    "--><!DOCTYPE html><?pi?></e>"));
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
    // "--" and "->" alone are allowed; only the full "-->" is refused.
    EXPECT_EQ(Xml::createComment(text("a -- b ->"))->toString(), text("<!--a -- b ->-->"));
    // After the first character, names may hold colons, hyphens, digits and dots, and a non-ASCII
    // letter may follow "_".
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
    // Each level is "<d></d>", 7 characters. The innermost one prints as "<d/>", 4 characters, so
    // the output is 3 shorter.
    EXPECT_EQ(doc->toString().length(), text.size() - 4 + 1);  // the innermost prints as <d/>
    WeakRef<Xml> inner;
    {
        Ref<Xml> n = doc->firstElement();
        while (n->firstChild()) n = n->firstChild();
        inner = WeakRef<Xml>(n);
    }
    doc = nullptr;
    // The weak reference expires once the document goes, so the whole 200000-level chain was freed
    // when the last strong reference dropped.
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
    // second is an ancestor of leaf, found 199999 levels up, so the add is refused.
    EXPECT_THROW(leaf->addChild(second), Thrown);
    // The refused add leaves second where it was.
    EXPECT_EQ(second->get_parent(), root);
}

TEST(Xml, IsReachableByName) {
    Class* c = Class::resolve("Xml");
    ASSERT_NE(c, nullptr);
    Dynamic text(String("<a k=\"v\"><b/></a>"));
    // parse is called as a static through the class object, as a script would call it.
    Dynamic doc = callMethod(Dynamic(c), String("parse"), Args(&text, 1));
    Dynamic a = callMethod(doc, String("firstElement"), {});
    EXPECT_EQ(getField(a, String("nodeName")).asString(), String("a"));
    EXPECT_TRUE(equals(getField(a, String("nodeType")), getField(Dynamic(c), String("Element"))));
    Dynamic key(String("k"));
    EXPECT_EQ(callMethod(a, String("get"), Args(&key, 1)).asString(), String("v"));
    Dynamic types = getField(Dynamic(c), String("XmlType"));
    // The enumeration values are fixed numbers that scripts can read: ProcessingInstruction is 5
    // and Document is 6.
    EXPECT_EQ(getField(types, String("ProcessingInstruction")).asInt(), 5);
    EXPECT_EQ(getField(types, String("Document")).asInt(), 6);
    for (const char* name : {"createElement", "createPCData", "createCData", "createComment", "createDocType",
                             "createProcessingInstruction", "createDocument"})
        EXPECT_TRUE(c->findStatic(name)) << name;
    for (const char* name : {"nodeValue", "parent", "set", "remove", "exists", "attributes", "iterator", "elements",
                             "elementsNamed", "firstChild", "addChild", "removeChild", "insertChild", "toString"})
        EXPECT_TRUE(c->findMember(name)) << name;
}

// Comments, processing instructions and quoted values in the internal subset may hold quotes,
// "]" and ">": none of them ends the DOCTYPE.
TEST(Xml, DoctypeSubsetHoldsCommentsAndQuotes) {
    const char* cases[] = {
        "<!DOCTYPE r [<!-- don't -->]><r>t</r>",
        "<!DOCTYPE r [<!-- ] \" -->\n<!ELEMENT r ANY>]><r>t</r>",
        "<!DOCTYPE r [<?pi it's ] > ?>]><r>t</r>",
        "<!DOCTYPE r PUBLIC \"-//x//y\" 'z.dtd' [<!ATTLIST r a CDATA \"]>'\">]><r>t</r>",
    };
    for (const char* text : cases) {
        std::string printed;
        try {
            auto doc = Xml::parse(String(text));
            // Nothing in the subset may leak out as a node: only the DOCTYPE and r are at the top.
            ASSERT_EQ(doc->children().size(), 2u) << text;
            EXPECT_EQ(doc->children()[0]->get_nodeType(), Xml::DocType) << text;
            printed = doc->firstElement()->toString().str();
        } catch (const Thrown& e) {
            // A thrown message becomes the printed text, so a failure shows its error in the
            // comparison.
            printed = e.what();
        }
        EXPECT_EQ(printed, "<r>t</r>") << text;
    }
}

// The internal entities of the DOCTYPE are expanded in text and in attribute values; their
// markup is read as markup, and what prints reads back the same.
TEST(Xml, ExpandsTheDocumentsInternalEntities) {
    struct Case {
        const char* subset;
        const char* root;
        const char* printed;
    };
    const Case cases[] = {
        {"<!ENTITY e \"x\">", "<r>a&e;b</r>", "<r>axb</r>"},
        {"<!ENTITY st0 \"fill:#00a000;\">", "<r style=\"&st0;\"/>", "<r style=\"fill:#00a000;\"/>"},
        {"<!ENTITY g \"<g id='1'>&amp;</g>t\">", "<r>s&g;&g;</r>",
         "<r>s<g id=\"1\">&amp;</g>t<g id=\"1\">&amp;</g>t</r>"},
        {"<!ENTITY a \"1\"><!ENTITY b \"&a;-&a;\">", "<r v=\"&b;\">&b;</r>", "<r v=\"1-1\">1-1</r>"},
        {"<!ENTITY later \"&early;\"><!ENTITY early \"<i/>\">", "<r>&later;</r>", "<r><i/></r>"},
        {"<!ENTITY e 'q\"'>", "<r v='&e;'>&e;</r>", "<r v=\"q&quot;\">q\"</r>"},
        {"<!ENTITY e \"&#60;b/&#62;\">", "<r>&e;</r>", "<r><b/></r>"},  // character references count at once
        {"<!ENTITY e \"&lt;b/>\">", "<r>&e;</r>", "<r>&lt;b/&gt;</r>"},  // entity references where used
        {"<!ENTITY e \"1\"><!ENTITY e \"2\">", "<r>&e;</r>", "<r>1</r>"},  // the first declaration binds
        {"<!-- <!ENTITY e \"no\"> --><!ENTITY e \"yes\">", "<r>&e;</r>", "<r>yes</r>"},
        // Never read: external entities, parameter entities, undeclared names stay as written.
        {"<!ENTITY f SYSTEM \"file:///etc/hostname\"><!ENTITY % p \"x\">", "<r>&f;&p;&u;</r>",
         "<r>&amp;f;&amp;p;&amp;u;</r>"},
    };
    for (const auto& c : cases) {
        // Each case's subset is wrapped in a DOCTYPE for root r.
        const std::string text = std::string("<!DOCTYPE r [") + c.subset + "]>" + c.root;
        std::string printed;
        try {
            auto root = Xml::parse(String(text))->firstElement();
            printed = root->toString().str();
            // The expanded tree must also survive printing and parsing again unchanged.
            EXPECT_EQ(Xml::parse(root->toString())->firstElement()->toString(), root->toString()) << text;
        } catch (const Thrown& e) {
            printed = e.what();
        }
        EXPECT_EQ(printed, c.printed) << text;
    }
    // Text around an entity's text is one node.
    EXPECT_EQ(Xml::parse(String("<!DOCTYPE r [<!ENTITY e \"x\">]><r>a&e;b</r>"))->firstElement()->children().size(),
              1u);
}

// Entities that refer to themselves, blow up or cut an element in two are refused; the bound
// on the expansion keeps "billion laughs" small and quick.
TEST(Xml, RefusesEntitiesThatLoopBlowUpOrSplitElements) {
    // l0 is 2 characters and each level holds ten references to the one below, so &li; expands to
    // 2·10^i characters, and &l10; to 2·10^10.
    std::string laughs = "<!DOCTYPE r [<!ENTITY l0 \"ha\">";
    for (int i = 1; i <= 10; ++i) {
        laughs += "<!ENTITY l" + std::to_string(i) + " \"";
        for (int k = 0; k < 10; ++k) laughs += "&l" + std::to_string(i - 1) + ";";
        laughs += "\">";
    }
    struct Case {
        std::string text, message;
    };
    const Case cases[] = {
        {laughs + "]><r>&l10;</r>", "entities expand to more than the document may hold (&l"},
        {laughs + "]><r v=\"&l10;\"/>", "entities expand to more than the document may hold"},
        {"<!DOCTYPE r [<!ENTITY a \"x&a;\">]><r>&a;</r>", "entity &a; refers to itself"},
        {"<!DOCTYPE r [<!ENTITY a \"&b;\"><!ENTITY b \"<i/>&a;\">]><r>&a;</r>", "entity &a; refers to itself"},
        {"<!DOCTYPE r [<!ENTITY a \"&b;\"><!ENTITY b \"&a;\">]><r v='&a;'/>", "entity &a; refers to itself"},
        {"<!DOCTYPE r [<!ENTITY e \"<b>\">]><r>&e;</b></r>", "Unclosed node <b> in entity &e;"},
        {"<!DOCTYPE r [<!ENTITY e \"</r>\">]><r>&e;", "Unexpected </r> in entity &e;"},
    };
    for (const auto& c : cases)
        EXPECT_NE(parseError(c.text).find(c.message), std::string::npos) << c.text << " -> " << parseError(c.text);
    // Below the bound a wide expansion stays whole: 10^5 characters from a few hundred.
    auto wide = Xml::parse(String(laughs + "]><r>&l4;</r>"));
    // &l4; expands to 2·10^4 = 20000 characters, which stays below the bound and arrives as one
    // text node.
    EXPECT_EQ(wide->firstElement()->firstChild()->get_nodeValue().length(), 20000u);
}

// Line ends and tabs in a value (character references in the text) would read back as spaces,
// and a carriage return in text as a line end: they print as references.
TEST(Xml, WhiteSpaceReferencesSurviveARoundTrip) {
    auto doc = Xml::parse(String("<a v=\"x&#10;y&#13;z&#9;w\">1&#13;2</a>"));
    Ref<Xml> a = doc->firstElement();
    // The references are decoded to real line-end, carriage-return and tab characters in the
    // stored value.
    EXPECT_EQ(a->get(String("v")), String("x\ny\rz\tw"));
    EXPECT_EQ(a->toString(), String("<a v=\"x&#10;y&#13;z&#9;w\">1&#13;2</a>"));
    EXPECT_EQ(Xml::parse(a->toString())->firstElement()->get(String("v")), String("x\ny\rz\tw"));
}

namespace {

// The UTF-16 form of UTF-8 text, after its byte-order mark.
std::string utf16(const std::u16string& text, bool bigEndian) {
    // The mark is FE FF for big-endian and FF FE for little-endian, followed by each 16-bit unit
    // in that byte order.
    std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char16_t unit : text) {
        const char high = char(unit >> 8), low = char(unit & 0xFF);
        out += bigEndian ? std::string{high, low} : std::string{low, high};
    }
    return out;
}

}  // namespace

// A byte-order mark is no text: a UTF-8 one is passed over, and a UTF-16 document (told by its
// mark) is read in UTF-16, its declaration then naming the UTF-8 it prints in.
TEST(Xml, ReadsByteOrderMarksAndUtf16) {
    // The \U0001F600 character is two surrogate units in the u16string, so the reader must pair
    // them.
    const std::u16string text = u"<?xml version=\"1.0\" encoding=\"UTF-16\"?><a b='\u00e9'>\U0001F600</a>";
    const std::string printed = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a b=\"\xC3\xA9\">\xF0\x9F\x98\x80</a>";
    // Both byte orders give the same UTF-8 output, with the declared encoding rewritten to UTF-8.
    EXPECT_EQ(Xml::parse(String(utf16(text, false)))->toString().str(), printed);
    EXPECT_EQ(Xml::parse(String(utf16(text, true)))->toString().str(), printed);
    // The UTF-8 mark is skipped and leaves no text node of its own.
    auto marked = Xml::parse(String("\xEF\xBB\xBF<a/>"));
    ASSERT_EQ(marked->children().size(), 1u);
    EXPECT_EQ(marked->firstElement()->get_nodeName(), String("a"));
    // odd has one stray byte after whole units; lone holds a high surrogate with no low one after
    // it.
    const std::string odd = utf16(u"<a/>", false) + "x", lone = utf16(u"<a>\xD800</a>", false);
    EXPECT_NE(parseError(odd).find("Xml parse error: invalid UTF-16 text at byte"), std::string::npos);
    EXPECT_NE(parseError(lone).find("invalid UTF-16"), std::string::npos);
}
