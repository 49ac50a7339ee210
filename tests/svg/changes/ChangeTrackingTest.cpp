// What scripts change through the DOM reaches the element model and the reload queue: which
// changes rebuild an element, one queue entry per node, use copies that follow their source,
// and the reload order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lua/LuaJIT.hpp"
#include "runtime/core/Error.hpp"
#include "runtime/core/Function.hpp"
#include "svg/document/SVGData.hpp"
#include "svg/element/DisplayElement.hpp"

namespace {

using kestrin::svg::DOMElement;
using kestrin::svg::SVGData;

// Parses the text into a 100×100 document; a Lua VM is passed when the document's scripts should
// run.
rt::Ref<SVGData> load(const std::string& text, rt::Ref<kestrin::LuaJIT> lua = nullptr) {
    auto doc = rt::make<SVGData>(nullptr, false, lua);
    doc->parse(rt::Xml::parse(rt::String(text)), false, 100, 100);
    return doc;
}

// Fails the test with the id when the lookup finds nothing, rather than dereferencing a missing
// node.
DOMElement& node(SVGData& doc, const char* id) {
    auto n = doc.mDocument->getElementById(rt::String(id));
    if (!n) rt::throwError(rt::String("no node ") + id);
    return *n;
}

// What a reload reports: "id:reloaded" for each changed display element, in order.
std::string reload(SVGData& doc) {
    std::string seen;
    doc.reloadChangedDOMElements([&](kestrin::svg::element::DisplayElement& e, bool reloaded) {
        seen += e.get_dom()->id.str() + (reloaded ? ":new " : ":kept ");
    });
    return seen;
}

// The node's XML as text, for checking what its markup now holds.
std::string text(const rt::Ref<DOMElement>& n) { return n->xml->toString().str(); }

// r and t sit inside g, and r2 sits at the top level, outside any group.
const char* kShapes = R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100">
  <g id="g"><rect id="r" x="1" y="1" width="5" height="5"/><text id="t" x="1" y="20">a</text></g>
  <rect id="r2" width="3" height="3"/></svg>)svg";

TEST(ChangeTracking, WhatAChangeRebuilds) {
    struct Case {
        const char* id;
        const char* name;
        const char* value;
        const char* reported;
    } cases[] = {
        {"r", "x", "4", "r:new "},  // a moved shape is rebuilt
        {"t", "x", "4", "t:kept "},  // any other display element is drawn again only
        {"r", "onclick", "x = 1", "r:kept "},  // handlers are read when they run
        {"r", "fill", "blue", "r:new "},
        {"g", "y", "3", "g:kept "},
    };
    // Each case loads a fresh document, so the queue holds only that one change.
    for (const auto& c : cases) {
        auto doc = load(kShapes);
        node(*doc, c.id).setAttribute(rt::String(c.name), rt::Dynamic(rt::String(c.value)));
        EXPECT_EQ(reload(*doc), c.reported) << c.id << " " << c.name;
    }
}

TEST(ChangeTracking, ANodeIsQueuedOnceAndAReloadEndsWithComplete) {
    auto doc = load(kShapes);
    int completes = 0;
    nme::listen(*doc, rt::String("complete"), [&](nme::Event&) { ++completes; });
    // A reload with nothing queued still dispatches "complete" once.
    EXPECT_EQ(reload(*doc), "");  // nothing queued: "complete" at once
    EXPECT_EQ(completes, 1);
    auto& r = node(*doc, "r");
    r.setAttribute("x", rt::Dynamic(2));
    r.setAttribute("y", rt::Dynamic(3));
    r.setAttribute("width", rt::Dynamic(9));
    // Three changes to one node give one queue entry.
    EXPECT_EQ(doc->mDOMChanged->length(), 1u);
    EXPECT_EQ(reload(*doc), "r:new ");
    EXPECT_EQ(completes, 2);
}

// A node's dispatcher is made when first asked for: it then holds the document's two handlers,
// once each however often the node is loaded again.
TEST(ChangeTracking, ADispatcherMadeLateHoldsTheDocumentsHandlersOnce) {
    auto doc = load(kShapes);
    auto& r = node(*doc, "r");
    std::vector<size_t> queuedWhenHeard;
    // Records the queue length when the script's handler runs.
    nme::listen(r.eventDispatcher(), rt::String("change"),
                [&](nme::Event&) { queuedWhenHeard.push_back(doc->mDOMChanged->length()); });
    r.setAttribute("x", rt::Dynamic(4));
    // The length is already 1, so the document's own handler queued the node before the script's
    // one ran.
    EXPECT_EQ(queuedWhenHeard, std::vector<size_t>{1});  // the document's handler ran first
    EXPECT_EQ(reload(*doc), "r:new ");
    auto live = [&](const char* type) {
        // Counts the listener entries for a type in the dispatcher's event map, skipping null
        // entries.
        size_t count = 0;
        const rt::Dynamic map = r.eventDispatcher().nmeEventMap();
        auto* lists = map.as<rt::Anon>();
        if (auto* list = lists ? lists->get(type).as<rt::Array>() : nullptr)
            for (const auto& entry : list->items()) count += !entry.isNull();
        return count;
    };
    // Reloading the node did not add the document's handler a second time.
    EXPECT_EQ(live("change"), 2u);  // the document's and the script's
    EXPECT_EQ(live("added"), 1u);
    // r2 never had its dispatcher asked for, yet its change is still queued and rebuilt.
    node(*doc, "r2").setAttribute("fill", rt::Dynamic(rt::String("blue")));  // a node without one
    EXPECT_EQ(reload(*doc), "r2:new ");
}

TEST(ChangeTracking, AppendingLoadsTheNodeWithAFreshREFIDAndOnlyIntoContainers) {
    auto doc = load(kShapes);
    auto& g = node(*doc, "g");
    // The element is made outside the document and given a REFID that must not survive the append.
    auto added = kestrin::svg::DOMDocument::createElement("rect");
    added->xml->set("id", "n");
    added->xml->set("REFID", "copied-along");
    g.appendChild(rt::Dynamic(added));
    // Appending builds the display element at once, before any reload.
    EXPECT_TRUE(added->element);  // loaded at once
    // The copied REFID is replaced by a fresh one.
    EXPECT_NE(added->xml->get("REFID").str(), "copied-along");
    EXPECT_EQ(doc->mDOMChanged->length(), 1u);
    // It was queued once, and since it was already built the reload only draws it again.
    EXPECT_EQ(reload(*doc), "n:kept ");

    auto another = kestrin::svg::DOMDocument::createElement("rect");
    try {
        // A rect cannot take children; the append throws.
        node(*doc, "r2").appendChild(rt::Dynamic(another));
        FAIL() << "appended to a rect";
    } catch (const rt::Thrown& e) {
        EXPECT_EQ(rt::toString(e.value()).str(), "Only appendChild to text/group/svg element supported!");
    }
}

TEST(ChangeTracking, AMovedNodeLeavesItsOldParent) {
    auto doc = load(kShapes);
    auto& g = node(*doc, "g");
    auto& root = *doc->getRoot();
    const size_t before = g.childCount();
    // Appending an element that already has a parent moves it.
    root.appendChild(rt::Dynamic(rt::Ref<DOMElement>(&node(*doc, "r"))));
    EXPECT_EQ(g.childCount(), before - 1);
    for (size_t i = 0; i < g.childCount(); ++i) EXPECT_NE(g.childAt(i)->id.str(), "r");
    EXPECT_EQ(node(*doc, "r").parentNode(), &root);
    // The move also takes the node out of g's XML, not only out of its child list.
    EXPECT_EQ(text(rt::Ref<DOMElement>(&g)).find("id=\"r\""), std::string::npos);
}

// The use copies group a, so both a and the rect inside it have one copy each.
const char* kWithCopy = R"svg(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink"
     width="100" height="100"><g id="a"><rect id="r" fill="red" width="5" height="5"/></g>
  <use id="u" xlink:href="#a" x="20"/></svg>)svg";

DOMElement& onlyCopy(DOMElement& source) {
    // referrers lists the use copies made of a node; these tests expect exactly one.
    if (!source.referrers || source.referrers->length() != 1) rt::throwError("expected one use copy");
    return *source.referrers->get(0).as<DOMElement>();
}

TEST(ChangeTrackingWithUseCopies, AttributesFollowTheirSourceOnTheCopy) {
    auto doc = load(kWithCopy);
    auto& r = node(*doc, "r");
    auto& copy = onlyCopy(r);
    r.setAttribute("fill", rt::Dynamic(rt::String("blue")));
    EXPECT_EQ(copy.getAttribute("fill").str(), "blue");
    // Both the source and its copy are queued for reload.
    EXPECT_EQ(doc->mDOMChanged->length(), 2u);  // the source and its copy
    // A removal reaches the copy as a removal, not as a null value.
    r.removeAttribute("fill");
    // hasAttribute is false on the copy as well, not true with a null value.
    EXPECT_FALSE(r.hasAttribute("fill"));
    EXPECT_FALSE(copy.hasAttribute("fill"));
}

TEST(ChangeTrackingWithUseCopies, AnAppendedChildStaysInTheSourceAndEachCopyGetsOneOfItsOwn) {
    auto doc = load(kWithCopy);
    auto& a = node(*doc, "a");
    auto& copy = onlyCopy(a);
    const size_t copyChildren = copy.childCount();
    auto added = kestrin::svg::DOMDocument::createElement("circle");
    added->xml->set("id", "c");
    added->xml->set("r", "2");
    // Appending to a copied source also adds a separate copy of the child to each use copy.
    a.appendChild(rt::Dynamic(added));
    EXPECT_EQ(added->parentNode(), &a);
    // The new child's XML ends the source's XML.
    EXPECT_EQ(a.xml->children().back(), added->xml);  // the source's XML keeps the node
    ASSERT_EQ(copy.childCount(), copyChildren + 1);  // one copy, not one per forwarding
    auto* copied = copy.childAt(copy.childCount() - 1);
    // The copy's child is a different node with its own XML, carrying the same id.
    EXPECT_NE(copied, added.get());
    EXPECT_NE(copied->xml, added->xml);
    EXPECT_EQ(copied->xml->get("id").str(), "c");
    EXPECT_EQ(copy.xml->children().back(), copied->xml);
}

TEST(ChangeTracking, TheReloadKeepsTheQueueOrderOfNodesItCannotTellApart) {
    // A group holding one rect, followed by 30 top-level rects.
    std::string svg =
        R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100"><g id="g"><rect id="in" width="1" height="1"/></g>)svg";
    for (int i = 0; i < 30; ++i) svg += "<rect id=\"r" + std::to_string(i) + "\" width=\"1\" height=\"1\"/>";
    svg += "</svg>";
    auto doc = load(svg);
    std::string expected;
    // Queued back to front, with the group and its child among them: every pair compares equal.
    for (int i = 29; i >= 0; --i) {
        // Changes run from r29 down to r0, so the queue holds them back to front.
        const std::string id = "r" + std::to_string(i);
        node(*doc, id.c_str()).setAttribute("width", rt::Dynamic(2));
        expected += id + ":new ";
        // After r15 the group's child and then the group itself are queued, mixing depths within
        // the run.
        if (i == 15) {
            node(*doc, "in").setAttribute("width", rt::Dynamic(2));
            node(*doc, "g").setAttribute("y", rt::Dynamic(2));
            expected += "in:new g:kept ";
        }
    }
    // The expected string is built in the same order as the changes, so any reordering by the
    // reload fails the test.
    EXPECT_EQ(reload(*doc), expected);
}

TEST(ChangeTracking, DocumentScriptsMakeElementsByNameOnly) {
    kestrin::LuaJIT::initialize();
    // A VM with only the base and string libraries; the document runs its script while parsing.
    auto vm = rt::make<kestrin::LuaJIT>(rt::Dynamic());
    vm->loadLibs(rt::makeArray({"base", "string"}));
    // The script builds a rect and appends it, then tries a tag name that carries markup inside a
    // pcall.
    auto doc = load(R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100"><g id="g"/>
      <script><![CDATA[
        local made = document:createElement('rect')
        made:setAttribute('id', 'made')
        document:getElementById('g'):appendChild(made)
        injected = pcall(function() return document:createElement('rect/><circle r="9"') end)
      ]]></script></svg>)svg",
                    vm);
    EXPECT_TRUE(node(*doc, "made").element);
    // pcall returned false: createElement refused the name.
    EXPECT_EQ(rt::toString(vm->execute("return tostring(injected)", "probe")).str(), "false");
    // g holds only the rect made by name; no circle got in through the refused name.
    EXPECT_EQ(node(*doc, "g").childCount(), 1u);
    // Stops the VM the test started.
    vm->terminate();
}

}  // namespace
