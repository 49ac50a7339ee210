#pragma once
// SVGScriptEvent: the record of named fields that describes one event to element handlers and
// becomes their Lua global "evt". One record travels unchanged through every handler of a
// firing; execEvent writes its `type`.
#include "runtime/core/Containers.hpp"

namespace kestrin::svg::element {

using SVGScriptEvent = rt::Anon;
using SVGScriptEventRef = rt::Ref<rt::Anon>;

struct PointerFields {
    rt::String type{};  // the routed type: "mousedown", "mousemove", "mousewheel", "mouseup", "click"
    rt::Dynamic target{}, currentTarget{};
    bool bubbles = false, cancelable = false;
    double localX = 0, localY = 0, stageX = 0, stageY = 0;
    bool altKey = false, ctrlKey = false, shiftKey = false;
    int delta = 0;  // the kit's wheel delta; 0 adds no wheel fields
};

struct KeyFields {
    rt::String type{};  // "keydown" or "keyup"
    rt::Dynamic target{}, currentTarget{};
    int keyCode = 0, charCode = 0;
    bool altKey = false, ctrlKey = false, shiftKey = false;
};

// Mouse input: the client and screen positions, modifier keys and, for a wheel delta, the
// wheel fields (120 or -120).
SVGScriptEventRef pointerEvent(const PointerFields& f);
SVGScriptEventRef keyEvent(const KeyFields& f);
// "focus", "focusin" or "focusout" for the node that gains or loses the focus.
SVGScriptEventRef focusEvent(const rt::String& type, const rt::Dynamic& target);
// The svg element's "load": target and currentTarget its node.
SVGScriptEventRef loadEvent(const rt::Dynamic& svgNode);
// The svg element's "resize": the window record as target, the node as currentTarget.
SVGScriptEventRef resizeEvent(const rt::Dynamic& window, const rt::Dynamic& svgNode);

}  // namespace kestrin::svg::element
