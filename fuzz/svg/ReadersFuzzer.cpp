// Path data, colours, transforms, styles and lengths from arbitrary text: errors must be thrown
// values, and every parsed path must draw.
#include <cstddef>
#include <cstdint>

#include "runtime/core/Error.hpp"
#include "runtime/core/Trace.hpp"
#include "svg/AttributeReader.hpp"
#include "svg/PathParser.hpp"

namespace {

using namespace kestrin::svg;

// Fixed 100 by 50 size for lengths taken relative to the document.
struct Document : ReaderDocument {
    double documentWidth() const override { return 100; }
    double documentHeight() const override { return 50; }
};

// A rect element whose attributes the length readers consult, with a 200 by 100 owner viewBox.
struct Element : LengthSource {
    rt::Ref<rt::Xml> node = rt::Xml::createElement("rect");
    const rt::Xml* xml() const override { return node.get(); }
    std::optional<Size> ownerViewBox() const override { return Size{200, 100}; }
};

// Swallows rt::Thrown only; any other exception escapes and ends the run as a failure.
template <class F>
void expectingThrownValues(F&& f) {
    try {
        f();
    } catch (const rt::Thrown&) {}
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = (rt::setTrace([](const rt::Dynamic&, const rt::PosInfos*) {}), true);
    (void)quiet;
    const rt::String text(reinterpret_cast<const char*>(data), size);

    // One parser serves every input.
    static PathParser parser;
    // Each text is parsed with convert off and then on, and every segment is drawn through a
    // non-uniform affine.
    for (bool convert : {false, true}) {
        expectingThrownValues([&] {
            kestrin::svg::gfx::Gfx target;
            kestrin::svg::gfx::RenderContext context(nme::geom::Affine{3, 0.5, -0.25, 2, 1, 1});
            for (auto& segment : parser.parse(text, convert)) segment->toGfx(target, context);
        });
    }

    static Document doc;
    auto params = rt::make<rt::StringMap>();
    params->set("w", rt::Dynamic(text));
    auto reader = rt::make<AttributeReader>(doc, params);
    // Colour, transform and style reading sit outside expectingThrownValues, so any throw from
    // them ends the run.
    reader->getColor(text, 0);
    nme::geom::Affine m;
    reader->applyTransform(m, text);
    Element e;
    e.node->set("style", text);
    e.node->set("x", text);
    e.node->set("r", text);
    // The inner call has no parent; its result becomes the parent of the outer call, so the same
    // style text is read twice with inheritance.
    reader->getStyles(*e.node, reader->getStyles(*e.node, nullptr, {"fill"}, {"opacity"}), {"fill"}, {"opacity"});
    expectingThrownValues([&] { reader->getFloat(e, "x"); });
    expectingThrownValues([&] { reader->getFloat(e, "r"); });
    return 0;
}
