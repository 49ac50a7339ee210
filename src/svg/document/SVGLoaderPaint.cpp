// Gradient elements: a Grad read from the element, registered by id with the attribute reader.
#include <unordered_map>
#include <unordered_set>

#include "runtime/core/Trace.hpp"
#include "svg/Href.hpp"
#include "svg/document/SVGData.hpp"
#include "svg/element/Grad.hpp"

namespace kestrin::svg {

void SVGData::loadGradient(DOMElement& dom, int type, bool resolveHref) {
    rt::String id = dom.xml->get("id");
    auto grad = rt::make<element::Grad>(&dom, type);
    rt::String h = hrefOf(*dom.xml);
    if (resolveHref && !h.isNull()) {
        // A reference that names no gradient here is left out: the gradient is drawn from its
        // own attributes.
        if (!h.view().starts_with("#")) RT_TRACE(rt::Dynamic(rt::String("xlink - unkown syntax : " + h.str())));
        else {  // the gradient named may stand later in the document: it is followed once all are read
            pendingGradients_.emplace_back(grad, rt::String(h.str().substr(1)));
            mAttrReader->noteGradHref(id, pendingGradients_.back().second);
        }
    }
    grad->read(*mAttrReader, *grad, nullptr);
    mAttrReader->setGrad(id, grad);
}

void SVGData::resolveGradientReferences() {
    const auto pending = std::move(pendingGradients_);
    pendingGradients_.clear();
    mAttrReader->clearGradHrefs();
    // Each gradient's base, null where the reference names no gradient (traced once).
    std::unordered_map<const element::Grad*, rt::Ref<element::Grad>> baseOf;
    for (const auto& [grad, id] : pending) {
        rt::Ref<element::Grad> base = rt::cast<element::Grad>(mAttrReader->getGrad(id));
        if (!base) RT_TRACE(rt::Dynamic(rt::String("Unknown xlink : #" + id.str())));
        baseOf.emplace(grad.get(), base);
    }
    std::unordered_set<const element::Grad*> resolved, broken;
    for (const auto& [first, firstId] : pending) {
        // The chain of unresolved gradients from this one to the first base that is read,
        // then each read from the far end back, so every one takes a finished base.
        std::vector<element::Grad*> chain;
        std::unordered_set<const element::Grad*> seen;
        element::Grad* g = first.get();
        bool cycle = false;
        while (g && baseOf.contains(g) && !resolved.contains(g)) {
            if (!seen.insert(g).second) {
                cycle = true;
                RT_TRACE(rt::Dynamic(rt::String("Gradients refer to each other in a cycle: #" + firstId.str())));
                break;
            }
            chain.push_back(g);
            g = baseOf[g].get();
        }
        // A chain that runs in a cycle, or into one, is in error.
        const bool inError = cycle || (g && broken.contains(g));
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            if (inError) {
                broken.insert(*it);
                if (const rt::Xml* xml = (*it)->xml()) mAttrReader->markBrokenGrad(xml->get("id"));
            } else {
                (*it)->read(*mAttrReader, **it, baseOf[*it].get());
            }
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
