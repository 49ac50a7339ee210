// A text field's input: typed text, editing keys, mouse selection and focus.
#include "kit/display/Stage.hpp"
#include "kit/events/MouseEvent.hpp"
#include "kit/text/TextField.hpp"

namespace nme {

bool TextField::hasFocus() const {
    Stage* stage = stageOf();
    return stage && stage->get_focus().get() == this;
}

void TextField::dispatchChange() { dispatchEvent(rt::make<Event>(rt::String("change"), true, false)); }

void TextField::onTextInput(const rt::String& typed) {
    if (!editor_.editable) return;
    const size_t before = doc_.length();
    const bool replacing = editor_.selectionBegin() != editor_.selectionEnd();
    std::u32string entered = editor_.insert(doc_, text::toChars(typed.view()), defaultFormat_);
    if (entered.empty() && !replacing && doc_.length() == before) return;
    changed(true);
    dispatchChange();
}

void TextField::onKeyDown(int keyCode, int charCode, bool shift, bool ctrl) {
    if (!editor_.editable && !editor_.selectable) return;
    const auto result = editor_.keyDown(doc_, layout(), keyCode, ctrl, shift, defaultFormat_);
    if (result == text::EditResult::None) return;
    if (result == text::EditResult::Moved) {
        touched();
        return;
    }
    changed(true);
    dispatchChange();
}

bool TextField::dispatchEvent(const rt::Ref<Event>& event) {
    if (event && editor_.selectable) {
        const rt::String& type = event->type;
        if (auto* mouse = dynamic_cast<MouseEvent*>(event.get())) {
            const bool down = type == "mouseDown";
            if (down || (selecting_ && type == "mouseMove")) {
                const size_t at = layout().caretAt(mouse->localX + scrollH_, mouse->localY + scrollOffsetY());
                editor_.caret = at;
                if (down && !mouse->shiftKey) editor_.anchor = at;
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
