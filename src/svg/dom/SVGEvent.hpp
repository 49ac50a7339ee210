#pragma once
// format.svg.SVGEvent: a kit event that also carries what it is about and who announces it.
#include "kit/events/Event.hpp"

namespace kestrin::svg {

class SVGEvent : public nme::Event {
    RT_CLASS(SVGEvent)
public:
    SVGEvent(rt::String type, rt::Dynamic svgTarget, rt::Dynamic svgCurrentTarget, bool bubbles = false,
             bool cancelable = false);

    rt::Dynamic svgTarget;
    rt::Dynamic svgCurrentTarget;

    rt::Ref<nme::Event> clone() const override;
};

}  // namespace kestrin::svg
