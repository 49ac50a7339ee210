// Document resources: images loaded one at a time from references and inline data, an image
// whose reference changed loading the new one, scripts, and patterns that lend what others leave out.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "kit/raster/ImageCodec.hpp"
#include "lua/LuaJIT.hpp"
#include "runtime/codec/Base64.hpp"
#include "runtime/core/Error.hpp"
#include "runtime/core/Trace.hpp"
#include "runtime/thread/MainThread.hpp"
#include "support/ThrownText.hpp"
#include "svg/document/SVGData.hpp"
#include "svg/element/Image.hpp"
#include "svg/gfx/PatternFill.hpp"

namespace {

using kestrin::svg::DOMElement;
using kestrin::svg::SVGData;

// Encodes a square surface filled with one colour as PNG, writes it under the test temp dir, and
// returns the path for use as an href.
std::string writePng(const std::string& name, int size, uint32_t colour) {
    const std::string path = testing::TempDir() + name;
    auto png = nme::encodePng(nme::Surface(size, size, colour));
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    return path;
}

// A document that counts its events, loaded from text.
struct Loaded {
    // Listeners are attached before parse, so events fired during parsing are recorded too, each
    // as its type and a space.
    explicit Loaded(const std::string& svg) {
        doc = rt::make<SVGData>();
        for (const char* type : {"complete", "IMAGE_READY_EVENT"})
            nme::listen(*doc, rt::String(type), [this, type](nme::Event&) { events += std::string(type) + " "; });
        doc->parse(rt::Xml::parse(rt::String(svg)), false, 100, 100);
    }
    // Runs the loaders' deliveries until "complete" or a bound.
    void settle() {
        // Image results are delivered through the main thread's pending queue; this pumps it until
        // "complete" is seen, giving up after 20 rounds so a stalled load still ends the test.
        for (int i = 0; i < 20 && events.find("complete") == std::string::npos; ++i) rt::MainThread::runPending();
    }
    // The display element behind an id, cast to Image; the id must name a loaded image.
    kestrin::svg::element::Image& image(const char* id) {
        return *dynamic_cast<kestrin::svg::element::Image*>(
            doc->mDocument->getElementById(rt::String(id))->element.get());
    }
    rt::Ref<SVGData> doc;
    std::string events;
};

TEST(Images, LoadOneAfterAnotherThenComplete) {
    Loaded none(R"svg(<svg width="10" height="10"><rect width="1" height="1"/></svg>)svg");
    // With no images, "complete" fires inside parse.
    EXPECT_EQ(none.events, "complete ");  // before parse returned

    const std::string a = writePng("svg_a.png", 2, 0xffff0000);
    Loaded two("<svg xmlns:xlink='http://www.w3.org/1999/xlink' width='10' height='10'><image id='i1' xlink:href='" +
               a + "' width='2' height='2'/><image id='i2' xlink:href='  " + a + "  ' width='2' height='2'/></svg>");
    // Images load later, so parse itself fires nothing.
    EXPECT_EQ(two.events, "");
    two.doc->reloadChangedDOMElements();  // a reload while the first load is in flight starts no second one
    two.settle();
    // One ready event per image, in turn, then a single "complete".
    EXPECT_EQ(two.events, "IMAGE_READY_EVENT IMAGE_READY_EVENT complete ");
    for (const char* id : {"i1", "i2"}) {
        ASSERT_TRUE(two.image(id).bitmapData) << id;
        EXPECT_EQ(two.image(id).bitmapData->get_width(), 2);
    }
}

TEST(Images, InlineDataLoadsAndMalformedDataIsSkipped) {
    auto png = nme::encodePng(nme::Surface(3, 3, 0xff0000ff));
    const std::string data = rt::base64Encode(rt::ByteSpan(png.data(), png.size())).str();
    std::string wrapped;  // as editors write it: lines of 16, indented
    // Breaks the base64 into 16-character lines, each led by a newline, a tab and spaces.
    for (size_t at = 0; at < data.size(); at += 16) wrapped += "\n\t  " + data.substr(at, 16);
    std::string traced;
    // Swaps in a trace hook that collects messages; the old one is put back after settling.
    auto old = rt::setTrace([&](const rt::Dynamic& v, const rt::PosInfos*) { traced += rt::toString(v).str() + "|"; });
    Loaded doc(
        "<svg xmlns:xlink='http://www.w3.org/1999/xlink' width='10' height='10'>"
        "<image id='bad1' xlink:href='data:image/png,%89PNG' width='1' height='1'/>"
        "<image id='bad2' xlink:href='data:image/png;base64;" +
        data +
        "' width='1' height='1'/>"
        "<image id='good' xlink:href='data:image/png;base64 , " +
        data +
        "' width='3' height='3'/>"
        "<image id='wrapped' xlink:href='data:image/png;base64," +
        wrapped + "\n' width='3' height='3'/></svg>");
    doc.settle();
    rt::setTrace(old);
    // One trace line per malformed image.
    EXPECT_EQ(traced, "Can't load image Incorrect image href format|Can't load image Incorrect image href format|");
    EXPECT_FALSE(doc.image("bad1").bitmapData);
    for (const char* id : {"good", "wrapped"}) {
        ASSERT_TRUE(doc.image(id).bitmapData) << id;
        EXPECT_EQ(doc.image(id).bitmapData->get_width(), 3) << id;
    }
    // Only good and wrapped raise ready events; the skipped images do not hold back "complete".
    EXPECT_EQ(doc.events, "IMAGE_READY_EVENT IMAGE_READY_EVENT complete ");
    // An href of only spaces throws during parse.
    EXPECT_EQ(thrownText([] { Loaded("<svg xmlns:xlink='x' width='1' height='1'><image xlink:href='   '/></svg>"); }),
              "xlink is empty: ");
}

TEST(Images, ADeviceOrFolderIsNoImageAndTheNextOneStillLoads) {
    const std::string a = writePng("svg_after.png", 2, 0xffff0000);
    std::string traced;
    auto old = rt::setTrace([&](const rt::Dynamic& v, const rt::PosInfos*) { traced += rt::toString(v).str() + "|"; });
    // A device and a folder are refused, each with a "Not a file" trace.
    Loaded doc(
        "<svg xmlns:xlink='x' width='9' height='9'><image id='dev' xlink:href='/dev/zero' width='1' height='1'/>"
        "<image id='dir' xlink:href='file://" +
        testing::TempDir() +
        "' width='1' height='1'/>"
        "<image id='ok' xlink:href='" +
        a + "' width='2' height='2'/></svg>");
    doc.settle();
    rt::setTrace(old);
    EXPECT_EQ(traced,
              "Can't load image Not a file: /dev/zero|Can't load image Not a file: file://" + testing::TempDir() + "|");
    EXPECT_TRUE(doc.image("ok").bitmapData);
    // The valid image after them still loads and is the only one ready.
    EXPECT_EQ(doc.events, "IMAGE_READY_EVENT complete ");
}

TEST(Images, AChangedReferenceLoadsTheNewImage) {
    // Two files of different sizes, so the width shows which one was loaded.
    const std::string a = writePng("svg_small.png", 2, 0xffff0000), b = writePng("svg_big.png", 5, 0xff00ff00);
    Loaded doc("<svg xmlns:xlink='http://www.w3.org/1999/xlink' width='10' height='10'><image id='i' xlink:href='" + a +
               "' width='2' height='2'/></svg>");
    doc.settle();
    ASSERT_TRUE(doc.image("i").bitmapData);
    doc.events.clear();
    doc.doc->mDocument->getElementById("i")->setAttribute("xlink:href", rt::Dynamic(rt::String(b)));
    // Setting the href marks the image so the reload fetches the new reference.
    EXPECT_TRUE(doc.image("i").isHrefModified);
    doc.doc->reloadChangedDOMElements();
    doc.settle();
    ASSERT_TRUE(doc.image("i").bitmapData) << doc.events;
    // The 5-pixel image replaced the 2-pixel one.
    EXPECT_EQ(doc.image("i").bitmapData->get_width(), 5);
    // The events were cleared before the change, so these come from the reload alone.
    EXPECT_EQ(doc.events, "IMAGE_READY_EVENT complete ");
}

TEST(Scripts, InlineTextCDataAndTheOwnersLoader) {
    // Script text containing a comment node is refused.
    EXPECT_EQ(thrownText([] { Loaded("<svg width='1' height='1'><script>a<!-- no --></script></svg>"); }),
              "Incorect script element");
    EXPECT_EQ(
        thrownText([] { Loaded("<svg xmlns:xlink='x' width='1' height='1'><script xlink:href='s.lua'/></svg>"); }),
        "Script loader event missing");
    auto doc = rt::make<SVGData>();
    std::string asked;
    // The loader event carries the reference in svgTarget, and the listener answers with the
    // script text in svgCurrentTarget.
    nme::listen(*doc, SVGData::CUSTOM_SCRIPT_LOADER_EVENT, [&](nme::Event& e) {
        auto& svgEvent = static_cast<kestrin::svg::SVGEvent&>(e);
        asked = rt::toString(svgEvent.svgTarget).str();
        svgEvent.svgCurrentTarget = rt::Dynamic(rt::String("x = 1"));
    });
    doc->parse(rt::Xml::parse("<svg xmlns:xlink='x' width='1' height='1'><script xlink:href=' lib.lua '/></svg>"),
               false, 1, 1);
    // The reference arrives with its surrounding spaces trimmed.
    EXPECT_EQ(asked, "lib.lua");
}

TEST(Patterns, AReferenceLendsWhatThePatternLeavesOutAndAnUnknownOneFails) {
    // q refers to p and adds x and a transform; r refers to q, sets its own width, and has a child
    // of its own.
    Loaded doc(R"svg(<svg xmlns:xlink="http://www.w3.org/1999/xlink" width="10" height="10">
      <pattern id="p" width="4" height="4" patternUnits="userSpaceOnUse"><rect width="2" height="2" fill="red"/></pattern>
      <pattern id="q" xlink:href="#p" x="1" patternTransform="scale(2)"/>
      <pattern id="r" xlink:href="#q" width="3"><circle r="1"/></pattern></svg>)svg");
    auto& reader = doc.doc->getAttrReader();
    auto tileOf = [&](const char* id) {
        auto* fill = dynamic_cast<kestrin::svg::gfx::PatternFill*>(reader.getPattern(id).get());
        EXPECT_TRUE(fill && fill->tile) << id;
        return fill && fill->tile ? *fill->tile : kestrin::svg::gfx::PatternTile{};
    };
    kestrin::svg::gfx::PatternTile q = tileOf("q"), r = tileOf("r");
    // q has no units of its own and takes p's userSpaceOnUse, so its tile is not in the box.
    EXPECT_FALSE(q.tileInBox);
    EXPECT_EQ(q.x, 1);
    // The width and the rect content come from p.
    EXPECT_EQ(q.width, 4);
    EXPECT_NE(q.content.find("<rect"), std::string::npos);
    // p and q, reached through r, lend r the x set on q.
    EXPECT_EQ(r.x, 1);  // through two references
    EXPECT_EQ(r.width, 3);
    EXPECT_EQ(r.content.find("<rect"), std::string::npos);  // children of its own replace the lent ones
    // The scale(2) transform set on q reaches r's fill matrix.
    EXPECT_EQ(dynamic_cast<kestrin::svg::gfx::PatternFill*>(reader.getPattern("r").get())->fillMatrix->a, 2);
    // The document keeps p's own XML under its id.
    auto* own = doc.doc->mPatternsSVG->get("p").as<rt::Xml>();
    ASSERT_TRUE(own);
    EXPECT_EQ(own->get_nodeName().str(), "pattern");
    // A reference that names no pattern is traced and left out; the pattern keeps its own attributes.
    std::vector<std::string> traced;
    auto previous =
        rt::setTrace([&](const rt::Dynamic& v, const rt::PosInfos*) { traced.push_back(rt::toString(v).str()); });
    // The pattern refers to an id that does not exist.
    Loaded lone("<svg xmlns:xlink='x' width='1' height='1'><pattern id='q' xlink:href='#nope' width='3'/></svg>");
    rt::setTrace(previous);
    EXPECT_EQ(traced, std::vector<std::string>{"Unknown xlink : #nope"});
    auto* loneFill = dynamic_cast<kestrin::svg::gfx::PatternFill*>(lone.doc->mAttrReader->getPattern("q").get());
    ASSERT_TRUE(loneFill && loneFill->tile);
    // The unresolved reference is skipped, and the pattern is still built from its own width.
    EXPECT_EQ(loneFill->tile->width, 3);
}

}  // namespace
