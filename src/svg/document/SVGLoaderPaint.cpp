// Gradient elements: a Grad read from the element, registered by id with the attribute reader.
#include "runtime/core/Error.hpp"
#include "svg/Href.hpp"
#include "svg/document/SVGData.hpp"
#include "svg/element/Grad.hpp"

namespace kestrin::svg {

void SVGData::loadGradient(DOMElement& dom, int type, bool resolveHref) {
    rt::String id = dom.xml->get("id");
    auto grad = rt::make<element::Grad>(&dom, type);
    rt::Ref<element::Grad> base;
    rt::String h = hrefOf(*dom.xml);
    if (resolveHref && !h.isNull()) {
        if (!h.view().starts_with("#")) rt::throwError(rt::String("xlink - unkown syntax : " + h.str()));
        base = rt::cast<element::Grad>(mAttrReader->getGrad(rt::String(h.str().substr(1))));
        if (!base) rt::throwError(rt::String("Unknown xlink : " + h.str()));
    }
    grad->read(*mAttrReader, *grad, base.get());
    mAttrReader->setGrad(id, grad);
}

}  // namespace kestrin::svg
