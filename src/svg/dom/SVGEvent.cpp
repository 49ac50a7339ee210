/*
 * Builds the SVGEvent, a kit event that also carries what it is about and who announces it, and
 * registers it for scripts as format.svg.SVGEvent with its two targets and its clone method.
 */
#include "svg/dom/SVGEvent.hpp"

#include "runtime/core/ClassBuilder.hpp"

namespace kestrin::svg {

SVGEvent::SVGEvent(rt::String type_, rt::Dynamic target_, rt::Dynamic currentTarget_, bool bubbles_, bool cancelable_)
    : Event(std::move(type_), bubbles_, cancelable_),
      svgTarget(std::move(target_)),
      svgCurrentTarget(std::move(currentTarget_)) {}

rt::Ref<nme::Event> SVGEvent::clone() const {
    return rt::make<SVGEvent>(type, svgTarget, svgCurrentTarget, bubbles, cancelable);
}

RT_REGISTER(SVGEvent, "format.svg.SVGEvent", [](rt::ClassBuilder<SVGEvent>& b) {
    b.extends<nme::Event>()
        .constructor([](rt::Args a) -> rt::Dynamic {
            // Script arguments come in order: type, target, current target, bubbles, cancelable;
            // the two flags are read through asBool.
            return rt::Dynamic(rt::make<SVGEvent>(rt::Convert<rt::String>::from(rt::arg(a, 0)), rt::arg(a, 1),
                                                  rt::arg(a, 2), rt::arg(a, 3).asBool(), rt::arg(a, 4).asBool()));
        })
        .field<&SVGEvent::svgTarget>("svgTarget")
        .field<&SVGEvent::svgCurrentTarget>("svgCurrentTarget")
        .method("clone", 0, [](SVGEvent& e, rt::Args) { return rt::Dynamic(e.clone()); });
});

}  // namespace kestrin::svg
