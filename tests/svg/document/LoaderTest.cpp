/*
 * Tests how SVGData loads parsed XML through svgtest::Loaded. They cover which roots it refuses,
 * what it reads from the root (script type and size), how it numbers elements with REFID and gives
 * them DOM nodes, and each element's owner SVG. Further tests check the complete event, reSize
 * reloading into the same nodes and updating the window table that scripts see, entities from the
 * first DOCTYPE, and the focus-manager maker slot consulted when an SVGData is made.
 */
#include <gtest/gtest.h>

#include "svg/support/SvgFixture.hpp"

namespace kestrin::svg {
namespace {

using svgtest::Loaded;
using svgtest::thrownText;

// Loads inside a lambda so that thrownText can catch what the load throws and return its text.
std::string rootFailure(const char* text) {
    return thrownText([&] { Loaded doc(text); });
}

TEST(Loader, RootMustBeAnSvgElement) {
    // The name check is case sensitive and looks only at the root; the message names the root that
    // was found.
    EXPECT_EQ(rootFailure("<SVG/>"), "Not an SVG file (SVG)");
    EXPECT_EQ(rootFailure("<html><svg/></html>"), "Not an SVG file (html)");
    // A namespace prefix on the root is accepted, so no error text is expected.
    EXPECT_EQ(rootFailure("<svg:svg/>"), "");
    auto svg = rt::make<SVGData>();
    // Parsing null throws and leaves no root behind.
    EXPECT_EQ(thrownText([&] { svg->parse(nullptr); }), "Not an SVG file (null)");
    EXPECT_FALSE(svg->mRoot);
}

TEST(Loader, ScriptTypeFromTheRoot) {
    struct Case {
        const char* attribute;
        ScriptType type;
    } cases[] = {
        {"", ScriptType::sctHost},
        {" contentScriptType='text/lua'", ScriptType::sctLua},
        {" contentScriptType='  Text/LUA '", ScriptType::sctLua},
        {" contentScriptType='application/lua'", ScriptType::sctLua},
        {" contentScriptType='text/ecmascript'", ScriptType::sctHost},
    };
    // The type is matched with surrounding blanks trimmed and case ignored; no attribute, or any
    // other type, gives sctHost.
    for (const auto& c : cases) {
        Loaded doc(std::string("<svg") + c.attribute + "/>");
        EXPECT_EQ(doc.svg->contentScriptType, c.type) << c.attribute;
    }
}

TEST(Loader, SizeFromTheRootWithTheOwnerAsDefault) {
    Loaded plain("<svg/>", nullptr, 640, 480);
    EXPECT_EQ(plain.svg->width, 640);
    EXPECT_EQ(plain.svg->height, 480);
    // A percentage is taken of the owner size, so 50% of 640 gives 320, and the owner width stays
    // recorded.
    Loaded sized("<svg width='50%' height='120'/>", nullptr, 640, 480);
    EXPECT_EQ(sized.svg->width, 320);
    EXPECT_EQ(sized.svg->height, 120);
    EXPECT_EQ(sized.svg->mOwnerWidth, 640);
}

TEST(Loader, ElementsByTagAndRefidsInDocumentOrder) {
    Loaded doc(
        "<svg id='root'><g id='g'><rect id='r'/><circle id='c'/></g><defs id='d'><path id='p'/></defs>"
        "<frob id='f'><rect id='hidden'/></frob><symbol id='sym'><rect id='inSym'/></symbol><desc id='about'><b "
        "id='bold'/></desc></svg>");
    auto& root = doc.node("root");
    EXPECT_EQ(root.type, ElementType::elmSvg);
    EXPECT_FALSE(root.xml->exists("REFID"));
    // REFIDs count from 1 in document order and skip the root: g=1, r=2, c=3, d=4, p=5, then
    // frob=6.
    const char* order[] = {"g", "r", "c", "d", "p"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(doc.node(order[i]).xml->get("REFID").str(), std::to_string(i + 1)) << order[i];
    // Plain elements load no id of their own: reach them by position.
    auto& frob = *root.childAt(2);
    // frob is the root's third child, after g and defs.
    EXPECT_EQ(frob.xml->get("REFID"), "6");
    EXPECT_EQ(doc.node("g").type, ElementType::elmGroup);
    EXPECT_EQ(doc.node("d").type, ElementType::elmDefs);
    EXPECT_EQ(doc.node("p").type, ElementType::elmPath);
    EXPECT_FALSE(frob.type.has_value());
    EXPECT_EQ(frob.childCount(), 0u);  // children of unknown elements get no nodes
    // Since its child gets no node, an unknown element's content cannot be found by id.
    EXPECT_FALSE(doc.svg->mDocument->getElementById("hidden"));
    // The symbols table maps the symbol's id to the XML of its content, here the rect inSym.
    EXPECT_EQ(rt::toString(doc.svg->symbols->get("sym").ref<rt::Xml>()->get("id")), "inSym");
    // Children of desc get nodes typed elmDesc but no REFID.
    EXPECT_EQ(doc.node("bold").type, ElementType::elmDesc);
    EXPECT_FALSE(doc.node("bold").xml->exists("REFID"));
    EXPECT_TRUE(frob.element);
    EXPECT_TRUE(element::elementOf(&doc.node("r"))->isLoaded);
}

// A source text that carries REFID attributes of its own: they link to nothing, so each element
// gets a fresh one and no node is taken for a copy of another.
TEST(Loader, SourceRefidsAreReplacedByFreshOnes) {
    // The loader numbers from scratch, ignoring the source's REFIDs. So the counter ends at the
    // element count of 3, and no node gains referrers.
    Loaded doc("<svg><rect id='a' REFID='7'/><g id='g' REFID='7'><rect id='b' REFID='1'/></g></svg>");
    EXPECT_EQ(doc.node("a").xml->get("REFID"), "1");
    EXPECT_EQ(doc.node("g").xml->get("REFID"), "2");
    EXPECT_EQ(doc.node("b").xml->get("REFID"), "3");
    for (const char* id : {"a", "g", "b"}) EXPECT_FALSE(doc.node(id).referrers) << id;
    EXPECT_EQ(doc.svg->mREFIDCounter, 3);
}

TEST(Loader, OwnerSvgOfElements) {
    Loaded doc("<svg id='root'><rect id='r'/><g><rect id='inG'/></g><svg id='inner'><rect id='nested'/></svg></svg>");
    // The root has no owner; a nested svg is owned by the outer one, and its own children are
    // owned by it.
    auto owner = [&](const char* id) { return element::elementOf(&doc.node(id))->get_ownerSVG(); };
    EXPECT_EQ(owner("root"), nullptr);
    EXPECT_EQ(owner("r"), &doc.node("root"));
    EXPECT_EQ(owner("inG"), &doc.node("root"));
    EXPECT_EQ(owner("inner"), &doc.node("root"));
    EXPECT_EQ(owner("nested"), &doc.node("inner"));
}

TEST(Loader, CompleteIsDispatchedBeforeParseReturns) {
    auto svg = rt::make<SVGData>();
    int completes = 0;
    // parse dispatches complete synchronously, once per load.
    nme::listen(*svg, "complete", [&](nme::Event&) { ++completes; });
    svg->parse(rt::Xml::parse("<svg><rect/></svg>"));
    EXPECT_EQ(completes, 1);
    svg->reSize(400, 400);  // the size of the last parse: nothing
    EXPECT_EQ(completes, 1);
    // A new size reloads the document and dispatches complete again.
    svg->reSize(200, 100);
    EXPECT_EQ(completes, 2);
}

TEST(Loader, ResizeReloadsWithTheOldElementsAndTheNewWindowSize) {
    Loaded doc("<svg id='root'><g id='g'><rect id='r' width='50%' height='10'/></g></svg>", nullptr, 400, 300);
    rt::Ref<DOMElement> rectNode(&doc.node("r"));
    // 50% of the 400 window width is 200; after reSize(100, 50) it is 50.
    EXPECT_EQ(doc.element<element::Rect>("r").width, 200);
    doc.svg->reSize(100, 50);
    EXPECT_EQ(&doc.node("r"), rectNode.get());  // the same DOM node, a new element object
    EXPECT_EQ(doc.element<element::Rect>("r").width, 50);
    // Reloading keeps the numbering: the REFID and the counter are not advanced by a second pass.
    EXPECT_EQ(rectNode->xml->get("REFID"), "2");
    EXPECT_EQ(doc.svg->mREFIDCounter, 2);
    EXPECT_EQ(doc.svg->mWindow->get("innerWidth").asFloat(), 100);
    EXPECT_EQ(doc.svg->mWindow->get("outerHeight").asFloat(), 50);
    // The flag is cleared once the resize has ended.
    EXPECT_FALSE(doc.svg->isResizingOwner);
}

// Scripts hold the window table, not the record: a resize writes the new size into that same
// table, also for a script that keeps it in a local of its own.
TEST(Loader, TheScriptsWindowTakesTheNewSize) {
    auto lua = svgtest::luaVm();
    Loaded doc("<svg><script>kept = window</script></svg>", lua, 400, 300);
    doc.svg->reSize(250, 100);
    EXPECT_EQ(rt::toString(lua->execute("return table.concat({window.innerWidth, window.outerWidth, "
                                        "window.innerHeight, window.outerHeight, tostring(kept == window)}, ' ')",
                                        rt::String())),
              "250 250 100 100 true");
    doc.svg->reSize(250, 100);  // the same size again: nothing runs
    EXPECT_EQ(rt::toString(lua->execute("return window.innerWidth", rt::String())), "250");
}

TEST(Loader, EntitiesFromTheFirstDoctype) {
    Loaded doc(
        "<!DOCTYPE svg [ <!ENTITY shapes \"<g id='eg'/><rect id='er'/>\"><!ENTITY nested \"&shapes;\">"
        "<!ENTITY last \"x\">]><!DOCTYPE other [<!ENTITY ignored \"<rect/>\">]>"
        "<svg><g id='host'>&shapes;<circle id='after'/>&nested;<line/>&undeclared;</g></svg>");
    // Only the three entities of the first DOCTYPE are stored; those of the second DOCTYPE are
    // ignored.
    EXPECT_EQ(doc.svg->mEntities->raw().size(), 3u);
    EXPECT_EQ(rt::toString(doc.svg->mEntities->get("last")), "x");  // stored though "]" follows at once
    EXPECT_FALSE(doc.svg->mEntities->exists("ignored"));
    auto& host = doc.node("host");
    std::vector<std::string> kids;
    for (const auto& c : host.xml->children())
        kids.push_back(c->kind() == rt::Xml::Element ? c->get_nodeName().str() : "text:" + c->get_nodeValue().str());
    // The XML reader expands the entities, a reference inside one's value too; an undeclared
    // name stays as text.
    EXPECT_EQ(kids, (std::vector<std::string>{"g", "rect", "circle", "g", "rect", "line", "text:&undeclared;"}));
    EXPECT_EQ(doc.node("er").type, ElementType::elmRect);
    EXPECT_EQ(doc.node("after").type, ElementType::elmCircle);
}

TEST(Loader, DoctypeWithoutSubsetDeclaresNothing) {
    // A DOCTYPE with no bracketed subset leaves the entity table empty, and the undeclared &x;
    // does not stop the load.
    Loaded doc("<!DOCTYPE svg><svg><g>&x;</g></svg>");
    EXPECT_TRUE(doc.svg->mEntities->raw().empty());
}

}  // namespace
}  // namespace kestrin::svg

namespace kestrin::svg {
namespace {

TEST(Loader, FocusManagerIsMadeThroughTheSlot) {
    rt::WeakRef<SVGData> seen;
    // The static slot is read while make<SVGData> constructs the document, so clearing it right
    // afterwards does not take away the manager it returned.
    SVGData::focusManagerMaker() = [&](SVGData& svg) {
        seen = rt::WeakRef<SVGData>(&svg);
        return rt::make<rt::Anon>();
    };
    auto svg = rt::make<SVGData>();
    SVGData::focusManagerMaker() = nullptr;
    EXPECT_TRUE(svg->getFocusManager());
    // The maker was handed the new document itself.
    EXPECT_EQ(seen.lock().get(), svg.get());
    svg->parse(rt::Xml::parse("<svg/>"));  // the document is whole after its maker ran
    EXPECT_EQ(svg->getRoot()->type, ElementType::elmSvg);
}

}  // namespace
}  // namespace kestrin::svg
