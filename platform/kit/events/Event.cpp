/*
 * Implements the base event and registers it for scripts. It keeps type, bubbles and cancelable,
 * and clone makes a plain Event from those three. describe builds the shared "[Class type=..
 * bubbles=.. cancelable=.." prefix that each toString closes with "]". Registration also publishes
 * the event-type constants, each mapping an upper-case name to its string value.
 */
#include "kit/events/Event.hpp"

#include "runtime/core/ClassBuilder.hpp"

namespace nme {

Event::Event(rt::String type_, bool bubbles_, bool cancelable_)
    : type(std::move(type_)), bubbles(bubbles_), cancelable(cancelable_) {}

// Always makes a plain Event, never a subclass, so each subclass overrides clone to keep its own
// type and fields; target, currentTarget and eventPhase are not carried over.
rt::Ref<Event> Event::clone() const { return rt::make<Event>(type, bubbles, cancelable); }

// Leaves the closing bracket off so callers can append; type "resize" with bubbles false and
// cancelable true gives [Event type="resize" bubbles=false cancelable=true before the caller adds
// "]".
std::string Event::describe(const char* className) const {
    std::string s = "[";
    s += className;
    s += " type=\"" + type.str() + "\" bubbles=" + (bubbles ? "true" : "false") +
         " cancelable=" + (cancelable ? "true" : "false");
    return s;
}

rt::String Event::toString() const { return rt::String(describe("Event") + "]"); }

RT_REGISTER(Event, "nme.events.Event", [](rt::ClassBuilder<Event>& b) {
    b.constructor<rt::String, bool, bool>("type, bubbles, cancelable")
        .field<&Event::type>("type")
        .field<&Event::bubbles>("bubbles")
        .field<&Event::cancelable>("cancelable")
        .field<&Event::target>("target", rt::nullable)
        .field<&Event::currentTarget>("currentTarget", rt::nullable)
        .field<&Event::eventPhase>("eventPhase")
        .method<&Event::stopPropagation>("stopPropagation")
        .method<&Event::stopImmediatePropagation>("stopImmediatePropagation")
        .method<&Event::preventDefault>("preventDefault")
        .method<&Event::isDefaultPrevented>("isDefaultPrevented")
        .method<&Event::nmeGetIsCancelled>("nmeGetIsCancelled")
        .method<&Event::nmeGetIsCancelledNow>("nmeGetIsCancelledNow")
        .method<&Event::clone>("clone")
        .method("toString", 0, [](Event& e, rt::Args) -> rt::Dynamic { return e.toString(); });
    // Each pair is a constant's script name and its string value, for example ENTER_FRAME to
    // "enterFrame".
    const std::pair<const char*, const char*> types[] = {
        {"ACTIVATE", "activate"},
        {"ADDED", "added"},
        {"ADDED_TO_STAGE", "addedToStage"},
        {"CANCEL", "cancel"},
        {"CHANGE", "change"},
        {"CLOSE", "close"},
        {"COMPLETE", "complete"},
        {"CONNECT", "connect"},
        {"CONTEXT3D_CREATE", "context3DCreate"},
        {"CONTEXT3D_LOST", "context3DLost"},
        {"DEACTIVATE", "deactivate"},
        {"ENTER_FRAME", "enterFrame"},
        {"ID3", "id3"},
        {"INIT", "init"},
        {"MOUSE_LEAVE", "mouseLeave"},
        {"OPEN", "open"},
        {"REMOVED", "removed"},
        {"REMOVED_FROM_STAGE", "removedFromStage"},
        {"RENDER", "render"},
        {"RESIZE", "resize"},
        {"SCROLL", "scroll"},
        {"SELECT", "select"},
        {"SOUND_COMPLETE", "soundComplete"},
        {"TAB_CHILDREN_CHANGE", "tabChildrenChange"},
        {"TAB_ENABLED_CHANGE", "tabEnabledChange"},
        {"TAB_INDEX_CHANGE", "tabIndexChange"},
        {"UNLOAD", "unload"},
        {"VIDEO_FRAME", "videoFrame"},
    };
    // Each pair becomes one constant on nme.events.Event, registered in array order.
    for (auto& [name, value] : types) b.constant(name, value);
});

}  // namespace nme
