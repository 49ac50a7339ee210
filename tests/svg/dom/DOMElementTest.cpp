/*
 * Exercises the SVG DOM node layer: attribute writes and the "change" events they announce, moving
 * children with appendChild, mirroring changes onto copies listed in referrers, listener
 * bookkeeping reported to a NodeDocument, text forms, element-name checks, id lookup and SVGEvent
 * cloning. Tree builds an attached svg > g > rect chain whose DOM nodes wrap the nodes of one
 * parsed xml document. Announcements records what a node dispatches as "type:target", and Document
 * with EventElement captures propertyChange reports as "node.name".
 */
#include <gtest/gtest.h>

#include "runtime/core/Error.hpp"
#include "svg/dom/DOMDocument.hpp"
#include "svg/dom/SVGEvent.hpp"

namespace kestrin::svg {
namespace {

// Only rt::Thrown is caught, so other exception types pass through to the test; the empty return
// is how callers tell that f finished without throwing, which is why several checks compare
// against "".
std::string thrownText(const std::function<void()>& f) {
    try {
        f();
    } catch (const rt::Thrown& e) {
        return rt::toString(e.value()).str();
    }
    return "";
}

// A loaded tree: svg > g > rect, every node attached.
struct Tree {
    rt::Ref<rt::Xml> doc = rt::Xml::parse("<svg id='root'><g id='g'><rect id='r'/></g></svg>");
    // The root has no parent; each lower node takes its parent's raw pointer and the parent's
    // first xml element, so the three DOM nodes wrap the nodes of the single parsed doc.
    rt::Ref<DOMElement> svg = rt::make<DOMElement>(nullptr, doc->firstElement());
    rt::Ref<DOMElement> g = rt::make<DOMElement>(svg.get(), svg->xml->firstElement());
    rt::Ref<DOMElement> rect = rt::make<DOMElement>(g.get(), g->xml->firstElement());
};

// The events a node announces, as "type:target".
struct Announcements {
    std::vector<std::string> seen;
    // Both "change" and "added" are watched; the target part is the node name when svgTarget holds
    // a DOMElement and the target's text otherwise, so a write of fill shows as "change:fill" and
    // appending rect shows as "added:rect".
    void watch(DOMElement& node) {
        for (const char* type : {"change", "added"})
            nme::listen(node.eventDispatcher(), type, [this](nme::Event& e) {
                auto& s = static_cast<SVGEvent&>(e);
                auto* child = s.svgTarget.as<DOMElement>();
                seen.push_back(e.type.str() + ":" +
                               (child ? child->nodeName().str() : rt::toString(s.svgTarget).str()));
            });
    }
};

struct Document : NodeDocument {
    std::vector<std::string> changes;
    void propertyChange(DOMElement& node, const rt::String& name) override {
        changes.push_back(node.nodeName().str() + "." + name.str());
    }
};
struct EventElement : NodeElement {
    Document* doc;
    // Keeps a raw pointer to the test's Document, which must outlive this element; eventDocument()
    // hands it out so listener changes on the owning node reach propertyChange.
    explicit EventElement(Document* d) : doc(d) {}
    NodeDocument* eventDocument() override { return doc; }
};

// A one-argument function that returns null; the test passes the same Dynamic to every add and
// remove, so they all name one listener.
rt::Dynamic fn() {
    return rt::Dynamic(rt::makeFunction(1, [](rt::Args) { return rt::Dynamic(); }));
}

TEST(DOMElementTest, AttributeChangesAreAnnouncedOnceAndOnlyWhenAttached) {
    Tree t;
    Announcements a;
    a.watch(*t.rect);
    t.rect->setAttribute("fill", rt::Dynamic(rt::String("red")));
    // Writing the same value again is not announced: the expected list holds a single change:fill.
    t.rect->setAttribute("fill", rt::Dynamic(rt::String("red")));
    t.rect->setAttribute("width", rt::Dynamic(10));
    t.rect->removeAttribute("absent");
    EXPECT_EQ(t.rect->getAttribute("width").str(), "10");
    EXPECT_EQ(a.seen, (std::vector<std::string>{"change:fill", "change:width", "change:absent"}));

    auto detached = DOMDocument::createElement("rect");
    Announcements none;
    none.watch(*detached);
    detached->setAttribute("x", rt::Dynamic(1));
    EXPECT_TRUE(none.seen.empty());
    // A null value is refused with a message naming the element, the attribute and the value, and
    // the attribute stays unset.
    EXPECT_EQ(thrownText([&] { t.rect->setAttribute("x", rt::Dynamic()); }),
              "Invalid value for <rect> attribute x=\"null\"");
    EXPECT_FALSE(t.rect->hasAttribute("x"));
}

TEST(DOMElementTest, AppendChildMovesTheNodeOutOfItsFormerParent) {
    Tree t;
    Announcements a;
    a.watch(*t.svg);
    // Moving rect from g to the root empties both g's DOM child list and its xml children, makes
    // rect svg's second child at level 1, and svg announces added:rect.
    t.svg->appendChild(rt::Dynamic(t.rect));
    EXPECT_EQ(t.g->childCount(), 0u);
    EXPECT_EQ(t.g->xml->children().size(), 0u);
    ASSERT_EQ(t.svg->childCount(), 2u);
    EXPECT_EQ(t.svg->childAt(1), t.rect.get());
    EXPECT_EQ(t.rect->parentNode(), t.svg.get());
    EXPECT_EQ(t.rect->_level, 1);
    EXPECT_EQ(a.seen, std::vector<std::string>{"added:rect"});

    EXPECT_EQ(thrownText([&] { t.rect->appendChild(rt::Dynamic(rt::String("x"))); }), "Unknown child type");
    EXPECT_NE(thrownText([&] { t.g->appendChild(rt::Dynamic(t.svg)); }), "");
    EXPECT_EQ(t.svg->parentNode(), nullptr);
}

TEST(DOMElementTest, UseCopiesMirrorRemovalsAndGetCopiesOfAppendedChildren) {
    Tree t;
    // Setup for mirroring: g's deep copy is marked not orphaned and listed as g's only referrer.
    auto copy = t.g->deepCopy();
    copy->isOrphan = false;
    t.g->referrers = rt::make<rt::Array>();
    t.g->referrers->push(rt::Dynamic(copy));
    // fill goes straight into both xml nodes, bypassing setAttribute, so the copy loses it only if
    // removeAttribute on g is mirrored.
    t.g->xml->set("fill", "red");
    copy->xml->set("fill", "red");

    t.g->removeAttribute("fill");
    EXPECT_FALSE(copy->hasAttribute("fill"));

    auto circle = DOMDocument::createElement("circle");
    // Appending to g mirrors into the copy as a new node rather than circle itself, though both
    // xml texts come out the same.
    t.g->appendChild(rt::Dynamic(circle));
    EXPECT_EQ(circle->parentNode(), t.g.get());
    EXPECT_EQ(t.g->xml->toString().str(), "<g id=\"g\"><rect id=\"r\"/><circle/></g>");
    ASSERT_EQ(copy->childCount(), 2u);
    EXPECT_NE(copy->childAt(1), circle.get());
    EXPECT_EQ(copy->xml->toString().str(), "<g id=\"g\"><rect id=\"r\"/><circle/></g>");
    EXPECT_EQ(copy->childAt(0)->xml.get(), copy->xml->children()[0].get());
}

TEST(DOMElementTest, ListenersAreFiledLowerCaseOnceAndReportedToTheDocument) {
    Tree t;
    Document doc;
    t.rect->element = rt::make<EventElement>(&doc);
    auto f = fn();
    // "Click" and then "click" file one listener under "click"; "CLICK" removes it and the second
    // removal finds nothing.
    t.rect->addEventListener("Click", f);
    t.rect->addEventListener("click", f);
    EXPECT_EQ(t.rect->events()->get("click").as<rt::Array>()->length(), 1u);
    t.rect->removeEventListener("CLICK", f);
    t.rect->removeEventListener("click", f);
    EXPECT_EQ(t.rect->events()->get("click").as<rt::Array>()->length(), 0u);
    // A null static handler leaves getEvent null yet keeps an "onclick" entry in staticEvents.
    t.rect->setStaticEvent("onclick", rt::Dynamic());
    EXPECT_TRUE(t.rect->getEvent("onclick").isNull());
    EXPECT_TRUE(t.rect->staticEvents()->exists("onclick"));
    // Four listener calls yield two rect.click reports; setStaticEvent reports under its own name,
    // onclick.
    EXPECT_EQ(doc.changes, (std::vector<std::string>{"rect.click", "rect.click", "rect.onclick"}));

    // A node whose element has no events records the listener and reports nothing.
    t.g->element = rt::make<NodeElement>();
    t.g->addEventListener("click", f);
    EXPECT_EQ(doc.changes.size(), 3u);
}

TEST(DOMElementTest, TextForms) {
    Tree t;
    EXPECT_EQ(t.rect->toString().str(), "DOMElement");
    t.rect->id = "q";
    EXPECT_EQ(t.rect->toString().str(), "DOMElement q");
    auto text = DOMDocument::createTextNode("plain");
    EXPECT_EQ(text->xml->kind(), rt::Xml::PCData);
    EXPECT_NE(thrownText([&] { text->nodeName(); }), "");
    EXPECT_EQ(DOMDocument::createTextNode("")->xml, nullptr);
    EXPECT_NE(thrownText([&] { DOMDocument::createTextNode("")->hasAttribute("x"); }), "");
}

TEST(DOMDocumentTest, CreateElementTakesOnlyNames) {
    // A prefixed name is taken as is and the new element starts orphaned; markup, a space, the
    // empty string, a leading digit and a quote are each refused with a thrown error.
    auto rect = DOMDocument::createElement("svg:rect");
    EXPECT_EQ(rect->nodeName().str(), "svg:rect");
    EXPECT_TRUE(rect->isOrphan);
    for (const char* bad : {"rect/><script>x</script", "a b", "", "1a", "a'b"})
        EXPECT_NE(thrownText([&] { DOMDocument::createElement(bad); }), "") << bad;
}

TEST(DOMDocumentTest, GetElementByIdSearchesInDocumentOrderAndSkipsForeignObjects) {
    Tree t;
    t.svg->id = "root";
    t.g->id = "dup";
    t.rect->id = "dup";
    auto fo = rt::make<DOMElement>(t.svg.get(), rt::Xml::createElement("foreignObject"));
    fo->id = "fo";
    fo->type = ElementType::elmForeignObject;
    auto inner = rt::make<DOMElement>(fo.get(), rt::Xml::createElement("rect"));
    inner->id = "inner";
    DOMDocument doc(t.svg);
    EXPECT_EQ(doc.getElementById("root"), t.svg);
    // The first match in document order wins: g comes before its child rect, and a node inside the
    // foreignObject is never found.
    EXPECT_EQ(doc.getElementById("dup"), t.g);
    EXPECT_EQ(doc.getElementById("fo"), fo);
    EXPECT_EQ(doc.getElementById("inner"), nullptr);
}

TEST(SVGEventTest, CloneKeepsTypeFlagsAndTargets) {
    // The second constructor argument becomes svgTarget and the third svgCurrentTarget; a new
    // event neither bubbles nor can be cancelled, and its clone keeps the type and both targets.
    SVGEvent e("change", rt::Dynamic(rt::String("x")), rt::Dynamic(1));
    EXPECT_FALSE(e.bubbles);
    EXPECT_FALSE(e.cancelable);
    auto c = e.clone();
    auto& s = static_cast<SVGEvent&>(*c);
    EXPECT_EQ(s.type.str(), "change");
    EXPECT_EQ(rt::toString(s.svgTarget).str(), "x");
    EXPECT_EQ(s.svgCurrentTarget.asInt(), 1);
}

}  // namespace
}  // namespace kestrin::svg
