// A text field's input: typed text, editing keys, mouse selection and focus.
#include <cmath>

#include "kit/display/Stage.hpp"
#include "kit/events/MouseEvent.hpp"
#include "kit/events/TextEvent.hpp"
#include "kit/system/UrlOpener.hpp"
#include "kit/text/TextField.hpp"
#include "runtime/core/Error.hpp"
#include "runtime/core/Trace.hpp"

namespace nme {

// A field that is not on a stage never has the focus, so render then shows no caret and no
// selection unless alwaysShowSelection is set.
bool TextField::hasFocus() const {
    Stage* stage = stageOf();
    return stage && stage->get_focus().get() == this;
}

void TextField::dispatchChange() { dispatchEvent(rt::make<Event>(rt::String("change"), true, false)); }

// Scrolls just enough to bring the caret back into view. Example: width 100 and gutter g, so
// visible is 100 - 2g. A caret at x 150 with scrollH 0 lies past g + visible, so scrollH becomes
// ceil(50 + g), which puts the caret at x - scrollH = 100 - g, the right edge of the visible room.
void TextField::scrollToCaret() {
    // The old position is kept so a scroll event fires only when one of the two scroll values
    // actually changed.
    const std::pair<double, int> before{scrollH_, get_scrollV()};
    const text::TextLayout& l = layout();
    const double x = l.caretX(editor_.caret);
    const double visible = boxWidth_ - 2 * text::kGutter;
    if (x - scrollH_ > text::kGutter + visible) scrollH_ = std::ceil(x - text::kGutter - visible);
    if (x - scrollH_ < text::kGutter) scrollH_ = std::max(0.0, std::floor(x - text::kGutter));
    const int line = l.lineOf(editor_.caret) + 1;
    // A caret above the top visible line makes its line the top one. A caret below the bottom
    // steps scrollV down one line at a time until bottomScrollV reaches it; maxScrollV bounds the
    // loop.
    if (line < get_scrollV()) scrollV_ = line;
    while (line > get_bottomScrollV() && scrollV_ < get_maxScrollV()) scrollV_ = get_scrollV() + 1;
    // Scrolling changes only the picture, not the layout.
    touched();
    if (scrollH_ != before.first || get_scrollV() != before.second) dispatchScroll();
}

void TextField::dispatchScroll() { dispatchEvent(rt::make<Event>(rt::String("scroll"), false, false)); }

// Typing into a dynamic field is ignored. If the insert entered nothing, replaced no selection and
// left the length unchanged, no change is recorded and no change event is sent.
void TextField::onTextInput(const rt::String& typed) {
    if (!editor_.editable) return;
    const size_t before = doc_.length();
    const bool replacing = editor_.selectionBegin() != editor_.selectionEnd();
    std::u32string entered = editor_.insert(doc_, text::toChars(typed.view()), defaultFormat_);
    if (entered.empty() && !replacing && doc_.length() == before) return;
    // changed comes before scrollToCaret so that its call to layout() measures the new text rather
    // than the stale lines.
    changed(true);
    scrollToCaret();
    dispatchChange();
}

// A selectable field that is not editable still handles keys: the caret and selection can move and
// it scrolls, but only a Changed result marks the text stale and sends change.
void TextField::onKeyDown(int keyCode, int charCode, bool shift, bool ctrl) {
    if (!editor_.editable && !editor_.selectable) return;
    const auto result = editor_.keyDown(doc_, layout(), keyCode, ctrl, shift, defaultFormat_);
    if (result == text::EditResult::None) return;
    if (result == text::EditResult::Changed) changed(true);
    scrollToCaret();
    if (result == text::EditResult::Changed) dispatchChange();
}

// Returns a reference so scripts or hosts can replace the opener. The heap object is never
// destroyed, so the reference stays valid for the life of the program.
std::function<void(const rt::String& url, const rt::String& target)>& TextField::linkOpener() {
    // By default the desktop's handler opens it; an address it refuses is reported, not thrown
    // into the click that followed it.
    static auto* opener =
        new std::function<void(const rt::String&, const rt::String&)>([](const rt::String& url, const rt::String&) {
            try {
                openUrl(url);
            } catch (const rt::Thrown& e) {
                rt::trace(e.value());
            }
        });
    return *opener;
}

// getCharIndexAtPoint returns -1 off any character, and a character whose format has no url is not
// a link; both cases do nothing.
void TextField::followLink(double localX, double localY) {
    const int at = getCharIndexAtPoint(localX, localY);
    if (at < 0) return;
    const text::CharFormat& f = doc_.formatAt(size_t(at), defaultFormat_);
    if (f.url.empty()) return;
    // "event:" links are the script's own: they arrive as a link event with the rest of the text.
    constexpr std::string_view kEventScheme = "event:";
    // Example: url "event:next" dispatches a bubbling "link" TextEvent carrying "next" and opens
    // nothing.
    if (f.url.compare(0, kEventScheme.size(), kEventScheme) == 0) {
        dispatchEvent(
            rt::make<TextEvent>(rt::String("link"), true, false, rt::String(f.url.substr(kEventScheme.size()))));
        return;
    }
    // An opener that has been emptied converts to false and is skipped.
    if (auto& open = linkOpener()) open(rt::String(f.url), rt::String(f.target));
}

// A click first reaches listeners, then follows any link under the pointer. keep holds a reference
// to the event so it stays alive through both steps.
bool TextField::dispatchEvent(const rt::Ref<Event>& event) {
    if (event && event->type == "click")
        if (auto* mouse = dynamic_cast<MouseEvent*>(event.get())) {
            rt::Ref<Event> keep(event);
            const bool result = InteractiveObject::dispatchEvent(event);
            followLink(mouse->localX, mouse->localY);
            return result;
        }
    if (event && event->type == "mouseWheel" && mouseWheelEnabled)
        if (auto* mouse = dynamic_cast<MouseEvent*>(event.get())) {
            const int before = get_scrollV();
            set_scrollV(before - mouse->delta);
            if (get_scrollV() != before) dispatchScroll();
        }
    if (event && editor_.selectable) {
        const rt::String& type = event->type;
        if (auto* mouse = dynamic_cast<MouseEvent*>(event.get())) {
            const bool down = type == "mouseDown";
            if (down || (selecting_ && type == "mouseMove")) {
                // Pointer positions are local to the box, so adding the scroll offsets turns them
                // into layout coordinates before picking the caret.
                const size_t at = layout().caretAt(mouse->localX + scrollH_, mouse->localY + scrollOffsetY());
                editor_.caret = at;
                // Shift on mouseDown keeps the old anchor, which extends the selection from it;
                // otherwise the press collapses the selection to the pressed point.
                if (down && !mouse->shiftKey) editor_.anchor = at;
                // Dragging continues only while a button is held. A move without a button ends the
                // drag even if its mouseUp was missed.
                selecting_ = down || mouse->buttonDown;
                touched();
            } else if (type == "mouseUp") {
                selecting_ = false;
            }
        } else if (type == "focusIn" || type == "focusOut") {
            touched();  // the caret and the selection show only with the focus
        }
    }
    return InteractiveObject::dispatchEvent(event);
}

}  // namespace nme
