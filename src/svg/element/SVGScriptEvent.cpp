/*
 * Builds the event records handed to element handlers, each a fresh rt::Anon filled with one kind
 * of input's fields. Pointer and key records copy from the caller's field structs. Focus, load and
 * resize records fix bubbles and cancelable themselves. pointerEvent puts the local position in
 * clientX/Y and the stage position in screenX/Y, and adds wheel fields only for a nonzero delta.
 */
#include "svg/element/SVGScriptEvent.hpp"

namespace kestrin::svg::element {

namespace {

using Fields = std::initializer_list<std::pair<rt::String, rt::Dynamic>>;

SVGScriptEventRef record(Fields fields) { return rt::make<rt::Anon>(fields); }

}  // namespace

SVGScriptEventRef pointerEvent(const PointerFields& f) {
    auto e = record({
        {"type", rt::Dynamic(f.type)},
        {"target", f.target},
        {"currentTarget", f.currentTarget},
        {"bubbles", rt::Dynamic(f.bubbles)},
        {"cancelable", rt::Dynamic(f.cancelable)},
        {"clientX", rt::Dynamic(f.localX)},
        {"clientY", rt::Dynamic(f.localY)},
        {"screenX", rt::Dynamic(f.stageX)},
        {"screenY", rt::Dynamic(f.stageY)},
        {"altKey", rt::Dynamic(f.altKey)},
        {"ctrlKey", rt::Dynamic(f.ctrlKey)},
        {"shiftKey", rt::Dynamic(f.shiftKey)},
    });
    // Only the delta's sign is kept: -3 gives wheelDelta and wheelDeltaY -120, and wheelDeltaX is
    // always 0.
    if (f.delta != 0) {
        int wheel = f.delta < 0 ? -120 : 120;
        e->set("wheelDelta", rt::Dynamic(wheel));
        e->set("wheelDeltaX", rt::Dynamic(0));
        e->set("wheelDeltaY", rt::Dynamic(wheel));
    }
    return e;
}

// Key records always bubble, are cancelable and start with cancelBubble false, whatever their
// type.
SVGScriptEventRef keyEvent(const KeyFields& f) {
    return record({
        {"type", rt::Dynamic(f.type)},
        {"target", f.target},
        {"currentTarget", f.currentTarget},
        {"bubbles", rt::Dynamic(true)},
        {"cancelable", rt::Dynamic(true)},
        {"cancelBubble", rt::Dynamic(false)},
        {"keyCode", rt::Dynamic(f.keyCode)},
        {"charCode", rt::Dynamic(f.charCode)},
        {"altKey", rt::Dynamic(f.altKey)},
        {"ctrlKey", rt::Dynamic(f.ctrlKey)},
        {"shiftKey", rt::Dynamic(f.shiftKey)},
    });
}

// Only the exact type "focus" does not bubble; "focusin", "focusout" and any other type do.
// currentTarget starts null.
SVGScriptEventRef focusEvent(const rt::String& type, const rt::Dynamic& target) {
    bool bubbles = type.view() != "focus";
    return record({
        {"type", rt::Dynamic(type)},
        {"target", target},
        {"currentTarget", rt::Dynamic()},
        {"bubbles", rt::Dynamic(bubbles)},
        {"cancelable", rt::Dynamic(false)},
        {"cancelBubble", rt::Dynamic(false)},
    });
}

SVGScriptEventRef loadEvent(const rt::Dynamic& svgNode) {
    return record({
        {"target", svgNode},
        {"cancelable", rt::Dynamic(false)},
        {"type", rt::Dynamic(rt::String("load"))},
        {"bubbles", rt::Dynamic(false)},
        {"currentTarget", svgNode},
    });
}

// Unlike loadEvent, target and currentTarget differ: the window record is the target.
SVGScriptEventRef resizeEvent(const rt::Dynamic& window, const rt::Dynamic& svgNode) {
    return record({
        {"target", window},
        {"cancelable", rt::Dynamic(false)},
        {"type", rt::Dynamic(rt::String("resize"))},
        {"bubbles", rt::Dynamic(false)},
        {"currentTarget", svgNode},
    });
}

}  // namespace kestrin::svg::element
