// Gradient elements: a Grad read from the element, registered by id with the attribute reader.
#include <unordered_map>
#include <unordered_set>

#include "runtime/core/Error.hpp"
#include "svg/Href.hpp"
#include "svg/document/SVGData.hpp"
#include "svg/element/Grad.hpp"

namespace kestrin::svg {

void SVGData::loadGradient(DOMElement& dom, int type, bool resolveHref) {
    rt::String id = dom.xml->get("id");
    auto grad = rt::make<element::Grad>(&dom, type);
    rt::String h = hrefOf(*dom.xml);
    if (resolveHref && !h.isNull()) {
        if (!h.view().starts_with("#")) rt::throwError(rt::String("xlink - unkown syntax : " + h.str()));
        // The gradient named may stand later in the document: it is followed once all are read.
        pendingGradients_.emplace_back(grad, rt::String(h.str().substr(1)));
    }
    grad->read(*mAttrReader, *grad, nullptr);
    mAttrReader->setGrad(id, grad);
}

void SVGData::resolveGradientReferences() {
    const auto pending = std::move(pendingGradients_);
    pendingGradients_.clear();
    std::unordered_map<const element::Grad*, rt::String> baseOf;
    for (const auto& [grad, id] : pending) baseOf.emplace(grad.get(), id);
    auto baseNamed = [&](const rt::String& id) {
        rt::Ref<element::Grad> base = rt::cast<element::Grad>(mAttrReader->getGrad(id));
        if (!base) rt::throwError(rt::String("Unknown xlink : #" + id.str()));
        return base;
    };
    std::unordered_set<const element::Grad*> resolved;
    for (const auto& [first, firstId] : pending) {
        // The chain of unresolved gradients from this one to the first base that is read,
        // then each read from the far end back, so every one takes a finished base.
        std::vector<element::Grad*> chain;
        std::unordered_set<const element::Grad*> seen;
        for (element::Grad* g = first.get(); g && baseOf.contains(g) && !resolved.contains(g);) {
            if (!seen.insert(g).second)
                rt::throwError(rt::String("Gradients refer to each other in a cycle: #" + baseOf[g].str()));
            chain.push_back(g);
            g = baseNamed(baseOf[g]).get();
        }
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            (*it)->read(*mAttrReader, **it, baseNamed(baseOf[*it]).get());
            resolved.insert(*it);
        }
    }
}

void SVGData::readPaintsAgain(DOMElement& dom) {
    if (!readingPaintsAgain_) paintsToReadAgain_.emplace_back(&dom);
}

void SVGData::readPaintsAgainNow() {
    const auto nodes = std::move(paintsToReadAgain_);
    paintsToReadAgain_.clear();
    readingPaintsAgain_ = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{readingPaintsAgain_};
    for (const rt::Ref<DOMElement>& node : nodes)
        if (element::Element* e = element::elementOf(node.get()); e && node->xml) loadElement(*node, e, nullptr);
}

}  // namespace kestrin::svg
