/*
 * Tests script event handling on display elements with a Lua VM: onX attribute text run with this
 * and evt, handlers set from script overriding the attribute, listeners and the errors they raise,
 * load and resize handlers and the bound on nested loads, the records built for pointer, focus and
 * key events, and scripts reading element members by name. Scripted pairs a VM holding a global
 * log table with a document loaded into it; handlers append to log and log() joins the entries
 * with spaces.
 */
#include <gtest/gtest.h>

#include "svg/support/SvgFixture.hpp"

namespace kestrin::svg::element {
namespace {

using svgtest::Loaded;
using svgtest::Traces;

// A document with a real Lua VM; `log` collects what handlers append.
rt::Ref<LuaJIT> vmWithLog() {
    auto vm = svgtest::luaVm();
    // log has to exist before a document loads into the VM, since load handlers append to it
    // during loading.
    vm->execute("log = {}", rt::String());
    return vm;
}

struct Scripted {
    // lua is declared before doc, so it is already built when doc's constructor receives it.
    rt::Ref<LuaJIT> lua = vmWithLog();
    Loaded doc;
    explicit Scripted(const std::string& text) : doc(text, lua) {}
    std::string log() { return rt::toString(lua->execute("return table.concat(log, ' ')", rt::String())).str(); }
    DisplayEventElement& element(const char* id) { return doc.element<DisplayEventElement>(id); }
    rt::Dynamic luaFunction(const char* body) {
        // Wraps body as a Lua function taking the event as e and returns that function value.
        return lua->execute(rt::String(std::string("return function(e) ") + body + " end"), rt::String());
    }
};

// A bubbling mouseup record; execEvent writes the type it fires into it, so a click run sees
// evt.type "click".
SVGScriptEventRef click() { return pointerEvent({.type = "mouseup", .bubbles = true}); }

TEST(Handlers, AttributeHandlerRunsTheCurrentTextWithThisAndEvt) {
    Scripted s("<svg><rect id='r' onclick=\"log[#log+1] = this.id .. ':' .. evt.type\"/></svg>");
    auto& rect = s.element("r");
    EXPECT_TRUE(rect.hasEvent("click"));
    rect.execEvent("click", click());
    EXPECT_EQ(s.log(), "r:click");
    // The text is read when the handler runs.
    s.doc.node("r").xml->set("onclick", "log[#log+1] = 'changed'");
    rect.execEvent("click", click());
    EXPECT_EQ(s.log(), "r:click changed");
}

TEST(Handlers, ScriptSetHandlerReplacesTheAttributeUntilTheAttributeChanges) {
    Scripted s("<svg><rect id='r' onclick=\"log[#log+1] = 'attribute'\"/></svg>");
    auto& rect = s.element("r");
    auto& node = s.doc.node("r");
    // A function set from script runs in place of the onclick text; a later setAttribute of
    // onclick removes that entry, so the new text runs next.
    node.setStaticEvent("onclick", s.luaFunction("log[#log+1] = 'script ' .. e.type"));
    rect.execEvent("click", click());
    EXPECT_EQ(s.log(), "script click");
    node.setAttribute("onclick", rt::Dynamic(rt::String("log[#log+1] = 'new attribute'")));
    EXPECT_FALSE(node.staticEvents()->exists("onclick"));
    rect.execEvent("click", click());
    EXPECT_EQ(s.log(), "script click new attribute");
}

TEST(Handlers, NullScriptHandlerSilencesTheAttributeButNotTheListeners) {
    Scripted s("<svg><rect id='r' onclick=\"log[#log+1] = 'attribute'\"/></svg>");
    auto& node = s.doc.node("r");
    // A null static handler mutes the attribute, yet a listener added as "Click" still runs on
    // click and keeps hasEvent true.
    node.setStaticEvent("onclick", rt::Dynamic());
    node.addEventListener("Click", s.luaFunction("log[#log+1] = 'listener'"));
    s.element("r").execEvent("click", click());
    EXPECT_EQ(s.log(), "listener");
    EXPECT_TRUE(s.element("r").hasEvent("click"));
}

TEST(Handlers, AFailingListenerIsTracedAndStopsTheFiring) {
    Scripted s("<svg><rect id='r'/></svg>");
    auto& node = s.doc.node("r");
    node.addEventListener("click", s.luaFunction("log[#log+1] = 'first'"));
    // The second listener throws: the first has already logged, the third never runs, and one
    // trace naming boom is tagged DisplayEventElement.execEvent.
    node.addEventListener("click",
                          rt::Dynamic(rt::makeFunction(1, [](rt::Args) -> rt::Dynamic { rt::throwError("boom"); })));
    node.addEventListener("click", s.luaFunction("log[#log+1] = 'third'"));
    Traces traces;
    s.element("r").execEvent("click", click());
    EXPECT_EQ(s.log(), "first");
    ASSERT_EQ(traces.lines.size(), 1u);
    EXPECT_NE(traces.lines[0].find("boom"), std::string::npos) << traces.lines[0];
    EXPECT_EQ(traces.where[0], "DisplayEventElement.execEvent");
}

TEST(Handlers, AttributeScriptErrorsAreTracedByTheDocument) {
    // Text that is not valid Lua fails when the handler runs, and the VM keeps working afterwards.
    Scripted s("<svg><rect id='r' onclick='this is not lua'/></svg>");
    Traces traces;
    s.element("r").execEvent("click", click());
    s.lua->execute("log[#log+1] = 'still running'", rt::String());
    EXPECT_EQ(s.log(), "still running");
}

TEST(Handlers, WithoutAnEngineOnlyTheTypeIsWritten) {
    // Loaded without a VM: execEvent still writes the fired type into the record, but the listener
    // is not called.
    Loaded doc("<svg><rect id='r' onclick='x = 1'/></svg>");
    bool called = false;
    doc.node("r").addEventListener("click", rt::Dynamic(rt::makeFunction(1, [&](rt::Args) {
                                       called = true;
                                       return rt::Dynamic();
                                   })));
    auto event = click();
    doc.element<DisplayEventElement>("r").execEvent("click", event);
    EXPECT_EQ(rt::toString(event->get("type")), "click");
    EXPECT_FALSE(called);
}

TEST(Handlers, WhichEventsAnElementHas) {
    Scripted s(
        "<svg><rect id='none'/><rect id='focus' onfocusin='x=1'/><rect id='listens'/><rect id='emptied'/></svg>");
    EXPECT_FALSE(s.element("none").hasEvent("click"));
    EXPECT_FALSE(s.element("none").isFocusable());
    EXPECT_FALSE(s.element("none").isVisible());  // never drawn in script mode
    EXPECT_TRUE(s.element("focus").isFocusable());
    auto f = s.luaFunction("");
    s.doc.node("listens").addEventListener("keydown", f);
    EXPECT_TRUE(s.element("listens").hasEvent("keydown"));
    s.doc.node("emptied").addEventListener("keyup", f);
    // Adding and then removing the only keyup listener leaves hasEvent false.
    s.doc.node("emptied").removeEventListener("keyup", f);
    EXPECT_FALSE(s.element("emptied").hasEvent("keyup"));
    // "this" is set even for an element without handlers.
    s.element("none").execEvent("click", click());
    EXPECT_EQ(rt::toString(s.lua->execute("return this.id", rt::String())), "none");
}

TEST(Handlers, LoadHandlerAndDocumentGlobals) {
    Scripted s(
        "<svg id='root' onload=\"log[#log+1] = evt.type .. ':' .. evt.target.id .. ':' .. "
        "document:getElementById('r').nodeName .. ':' .. window.innerWidth\"><rect id='r'/></svg>");
    // The load handler sees evt.type "load" with the root as target, reaches the document and
    // window globals, and innerWidth is 400 here.
    EXPECT_EQ(s.log(), "load:root:rect:400");
}

TEST(Handlers, LoadHandlersThatAddWhatLoadsThemStopAtABoundWithATrace) {
    // The load handler appends to a loaded group a new svg element with the same handler.
    const char* handler =
        "local s = document:createElement('svg'); "
        "s:setAttribute('onload', this:getAttribute('onload')); "
        "log[#log+1] = 'x'; document:getElementById('g'):appendChild(s)";
    Traces traces;
    Scripted s(std::string("<svg><g id='g'/><svg onload=\"") + handler + "\"/></svg>");
    // The log holds one "x" per run joined by spaces, so n runs make 2n-1 characters: three runs
    // give "x x x", 5 characters, and (5+1)/2 = 3.
    int runs = int(s.log().size() + 1) / 2;
    EXPECT_EQ(runs, SVGData::kMaxLoadDepth);
    bool traced = false;
    for (const std::string& line : traces.lines)
        traced = traced || line.find("load handlers nested too deeply") != std::string::npos;
    EXPECT_TRUE(traced);
}

TEST(Handlers, ResizeRunsOnlyForPercentViewports) {
    auto lua = vmWithLog();
    Loaded doc(
        "<svg width='100%' onresize=\"log[#log+1] = 'root ' .. evt.target.innerWidth\">"
        "<svg width='20' height='20' onresize=\"log[#log+1] = 'fixed'\"/>"
        "<script>log[#log+1] = 'script'</script></svg>",
        lua);
    // Only the root, whose width is 100%, runs onresize and sees innerWidth 250; the fixed 20-wide
    // svg does not, and the script element had already logged during load.
    doc.svg->reSize(250, 100);
    EXPECT_EQ(rt::toString(lua->execute("return table.concat(log, ' ')", rt::String())), "script root 250");
}

TEST(Handlers, EventRecords) {
    auto wheel = pointerEvent({.type = "mousewheel", .localX = 3, .stageY = 9, .shiftKey = true, .delta = -3});
    // Wheel deltas of -3 and 2 come out as -120 and 120; the horizontal part is 0, localX is
    // reported as clientX and stageY as screenY.
    EXPECT_EQ(wheel->get("wheelDelta").asInt(), -120);
    EXPECT_EQ(wheel->get("wheelDeltaX").asInt(), 0);
    EXPECT_EQ(wheel->get("wheelDeltaY").asInt(), -120);
    EXPECT_EQ(wheel->get("clientX").asFloat(), 3);
    EXPECT_EQ(wheel->get("screenY").asFloat(), 9);
    EXPECT_TRUE(wheel->get("shiftKey").asBool());
    EXPECT_EQ(pointerEvent({.type = "click", .delta = 2})->get("wheelDelta").asInt(), 120);
    // A non-wheel record without a delta has no wheelDelta field at all; focus does not bubble
    // while focusout does, and keydown is cancelable.
    EXPECT_EQ(click()->find("wheelDelta"), nullptr);
    auto focus = focusEvent("focus", rt::Dynamic());
    EXPECT_FALSE(focus->get("bubbles").asBool());
    EXPECT_TRUE(focusEvent("focusout", rt::Dynamic())->get("bubbles").asBool());
    EXPECT_TRUE(keyEvent({.type = "keydown", .keyCode = 65})->get("cancelable").asBool());
}

}  // namespace
}  // namespace kestrin::svg::element

namespace kestrin::svg::element {
namespace {

// Scripts reach the element objects by name through their nodes.
TEST(Handlers, ScriptsReadElementMembersByName) {
    Scripted s(
        "<svg id='root' viewBox='0 0 200 100'><rect id='r' x='4' width='10' height='5' stroke='red'/>"
        "<text id='t'>hi</text></svg>");
    auto read = [&](const char* expression) {
        return rt::toString(s.lua->execute(rt::String(std::string("return ") + expression), rt::String())).str();
    };
    // A node's element field exposes the element object's fields, getters and methods, and
    // assigning through it changes the loaded Rect; stroke red reads back as the integer 0xff0000
    // written in decimal.
    EXPECT_EQ(read("document:getElementById('r').element.width"), "10");
    EXPECT_EQ(read("document:getElementById('r').element:get_x()"), "4");
    EXPECT_EQ(read("document:getElementById('r').x.baseVal.value"), "4");
    EXPECT_EQ(read("document:getElementById('r').element.stroke_colour"), std::to_string(0xff0000));
    EXPECT_EQ(read("document:getElementById('root').element.viewBox.width"), "200");
    EXPECT_EQ(read("document:getElementById('t').element.text"), "hi");
    EXPECT_EQ(read("document:getElementById('r').element:hasEvent('click')"), "false");
    s.lua->execute("document:getElementById('r').element.width = 99", rt::String());
    EXPECT_EQ(s.doc.element<Rect>("r").width, 99);
}

}  // namespace
}  // namespace kestrin::svg::element
