// SVG documents from arbitrary text: the loader must end every parse, reporting bad input as a
// thrown value, and a loaded document must survive a resize and a reload of a changed attribute.
#include <cstddef>
#include <cstdint>

#include "lua/LuaJIT.hpp"
#include "runtime/core/Error.hpp"
#include "runtime/core/Trace.hpp"
#include "runtime/thread/MainThread.hpp"
#include "svg/document/SVGData.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = (rt::setTrace([](const rt::Dynamic&, const rt::PosInfos*) {}), true);
    (void)quiet;
    const rt::String text(reinterpret_cast<const char*>(data), size);
    try {
        auto xml = rt::Xml::parse(text);
        auto doc = rt::make<kestrin::svg::SVGData>();
        doc->parse(xml, size % 2 == 1, 120, 80);
        while (rt::MainThread::runPending() > 0) {}  // image loads deliver from the main thread's queue
        doc->reSize(64, 48);
        if (auto* root = doc->getRoot()) {
            for (size_t i = 0; i < root->childCount(); ++i)
                if (auto* child = root->childAt(i); child && child->xml && child->xml->kind() == rt::Xml::Element)
                    child->setAttribute(rt::String("x"), rt::Dynamic(7));
            doc->reloadChangedDOMElements();
        }
    } catch (const rt::Thrown&) {}
    return 0;
}
