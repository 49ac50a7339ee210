// Document resources: pattern elements, each drawn as a document of its own into a bitmap fill,
// or sharing the fill of the pattern it references.
#include "runtime/core/Error.hpp"
#include "svg/document/SVGData.hpp"
#include "svg/element/Element.hpp"
#include "svg/gfx/BitmapDataManager.hpp"
#include "svg/gfx/PatternFill.hpp"

namespace kestrin::svg {

void SVGData::loadPattern(DOMElement& dom, bool resolveHref) {
    const rt::String id = dom.xml->get("id");
    rt::make<element::Element>(&dom);
    if (resolveHref && dom.xml->exists("xlink:href")) {
        const rt::String h = dom.xml->get("xlink:href");
        if (!h.view().starts_with("#")) rt::throwError(rt::String("xlink - unkown syntax : ") + h);
        auto referenced = mAttrReader->getPattern(rt::String(h.view().substr(1)));
        if (!referenced) rt::throwError(rt::String("Unknown xlink : ") + h);
        mAttrReader->setPattern(id, referenced);
        return;
    }
    // The pattern is drawn from a renamed copy: the document's own element stays a pattern.
    auto fill = rt::make<gfx::PatternFill>();
    fill->bitmapData = gfx::BitmapDataManager::createFromPattern(*dom.xml, id, 1.0, true);
    mPatternsSVG->set(id, rt::Dynamic(dom.xml));
    mAttrReader->setPattern(id, fill);
}

}  // namespace kestrin::svg
