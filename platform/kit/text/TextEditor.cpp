/*
 * Parses restrict patterns into ranges of characters, keeps one process-wide clipboard slot, and
 * does TextEditor's typing and key handling on a TextDocument. insert filters and truncates typed
 * text, then replaces the selection through TextDocument::replace. keyDown first clamps caret and
 * anchor to the document. It then tries the Ctrl shortcuts, and after those the navigation and
 * deletion keys, using TextLayout for line positions. The EditResult tells the field whether
 * nothing happened, only the selection moved, or the text changed.
 */
#include "kit/text/TextEditor.hpp"

#include <algorithm>

#include "kit/desktop/Clipboard.hpp"
#include "kit/ui/Keyboard.hpp"

namespace nme::text {

// Each character or range becomes a Range tagged with the current allow state, which '^' toggles.
// "a-z^q" gives [a,z] allowed and [q,q] excluded, so 'b' is allowed, 'q' is not, and '1' is not.
CharRestriction::CharRestriction(std::u32string_view p) : active_(true) {
    bool allow = true;
    startsWithExclusion_ = !p.empty() && p[0] == U'^';
    for (size_t i = 0; i < p.size(); ++i) {
        char32_t c = p[i];
        if (c == U'^') {
            allow = !allow;
            continue;
        }
        // A backslash takes the next character literally; a trailing lone backslash stands for
        // itself.
        if (c == U'\\' && i + 1 < p.size()) c = p[++i];
        char32_t last = c;
        // A range needs a character on each side of '-'. In "a-" the '-' is last, so 'a' and '-'
        // become single-character ranges.
        if (i + 2 < p.size() && p[i + 1] == U'-') {
            last = p[i + 2];
            if (last == U'\\' && i + 3 < p.size()) {
                last = p[i + 3];
                ++i;
            }
            i += 2;
        }
        // Ordering the ends makes "z-a" mean the same as "a-z".
        ranges_.push_back({std::min(c, last), std::max(c, last), allow});
    }
}

bool CharRestriction::allows(char32_t c) const {
    if (!active_) return true;
    // A pattern that starts by excluding allows everything else; the last matching range decides.
    bool result = startsWithExclusion_;
    for (const Range& r : ranges_)
        if (c >= r.first && c <= r.last) result = r.allow;
    return result;
}

ClipboardSlot& ClipboardSlot::instance() {
    // Built once, on first call. Its read and write go to the general clipboard, and callers may
    // assign other functions to them.
    static ClipboardSlot* slot = [] {
        auto* s = new ClipboardSlot();
        s->read = [] {
            rt::Dynamic text = Clipboard::generalClipboard()->getData(rt::String(Clipboard::kText));
            // No text on the clipboard reads as an empty string.
            return text.isNull() ? std::string() : rt::toString(text).str();
        };
        s->write = [](const std::string& t) { Clipboard::generalClipboard()->set_text(rt::String(t)); };
        return s;
    }();
    return *slot;
}

void TextEditor::setSelection(size_t begin, size_t end, size_t length) {
    // Each end is clamped on its own, so begin may exceed end; selectionBegin and selectionEnd
    // order them.
    anchor = std::min(begin, length);
    caret = std::min(end, length);
}

void TextEditor::clamp(size_t length) {
    anchor = std::min(anchor, length);
    caret = std::min(caret, length);
}

std::u32string TextEditor::insert(TextDocument& doc, std::u32string_view typed, const CharFormat& format) {
    std::u32string accepted;
    for (char32_t c : typed) {
        // CR becomes LF. LF passes only in multiline fields, other characters below 0x20 are
        // dropped except tab, and the restriction never filters LF.
        if (c == U'\r') c = U'\n';
        if (c == U'\n' ? !multiline : (c < 0x20 && c != U'\t')) continue;
        if (c != U'\n' && !restriction.allows(c)) continue;
        accepted.push_back(c);
    }
    const size_t b = selectionBegin(), e = selectionEnd();
    if (maxChars > 0) {
        // Room is maxChars minus the length left once the selection is removed. With maxChars 10,
        // length 8 and 2 selected, 6 remain and room is 4, so typing 5 characters keeps 4.
        const size_t room =
            doc.length() - (e - b) >= size_t(maxChars) ? 0 : size_t(maxChars) - (doc.length() - (e - b));
        if (accepted.size() > room) accepted.resize(room);
    }
    // With a selection, an empty accepted text still deletes the selection.
    if (accepted.empty() && b == e) return accepted;
    doc.replace(b, e, accepted, &format, format);  // new text takes the field's default format
    // Either way the selection collapses to just after the entered text.
    caret = anchor = b + accepted.size();
    return accepted;
}

EditResult TextEditor::keyDown(TextDocument& doc, const TextLayout& layout, int keyCode, bool ctrl, bool shift,
                               const CharFormat& format) {
    const size_t len = doc.length();
    // The document may have changed since the caret was set, so both ends are pulled back into
    // range first.
    clamp(len);
    auto moveTo = [&](size_t to) {
        caret = std::min(to, len);
        // With Shift the anchor stays, so the move extends the selection.
        if (!shift) anchor = caret;
        return EditResult::Moved;
    };
    auto erase = [&](size_t b, size_t e) {
        if (!editable || b >= e) return EditResult::None;
        // The null format is fine here because nothing is inserted.
        doc.replace(b, e, U"", nullptr, format);
        caret = anchor = b;
        return EditResult::Changed;
    };
    const bool hasSelection = anchor != caret;
    if (ctrl) {
        switch (keyCode) {
            case key::A:
                if (!selectable) return EditResult::None;
                anchor = 0;
                caret = len;
                return EditResult::Moved;
            case key::C:
            case key::X:
                // Concealed fields refuse both copy and cut. A cut in a field that is not editable
                // still copies, but erase then returns None.
                if (!hasSelection || !selectable || concealed) return EditResult::None;
                ClipboardSlot::instance().write(toUtf8(
                    std::u32string_view(doc.text()).substr(selectionBegin(), selectionEnd() - selectionBegin())));
                return keyCode == key::X ? erase(selectionBegin(), selectionEnd()) : EditResult::None;
            case key::V: {
                if (!editable) return EditResult::None;
                std::u32string pasted = toChars(ClipboardSlot::instance().read());
                size_t before = doc.length();
                bool selected = hasSelection;
                insert(doc, pasted, format);
                // Changed is also reported when a selection was replaced by a paste of the same
                // length, because the length alone does not show that edit.
                return doc.length() != before || selected ? EditResult::Changed : EditResult::None;
            }
            default:
                break;
        }
    }
    // Ctrl with any other key falls through to here, so Ctrl+Home and Ctrl+End reach the ends of
    // the text.
    const int line = layout.lineOf(caret);
    switch (keyCode) {
        case key::LEFT:
            // Without Shift, Left and Right collapse a selection to its edge instead of moving
            // past it.
            if (hasSelection && !shift) return moveTo(selectionBegin());
            return moveTo(caret > 0 ? caret - 1 : 0);
        case key::RIGHT:
            if (hasSelection && !shift) return moveTo(selectionEnd());
            // moveTo clamps, so Right at the end stays at len.
            return moveTo(caret + 1);
        case key::HOME:
            return moveTo(ctrl || layout.lines.empty() ? 0 : layout.lines[size_t(line)].begin);
        case key::END:
            return moveTo(ctrl || layout.lines.empty() ? len : layout.lines[size_t(line)].contentEnd);
        case key::UP:
        case key::DOWN: {
            const int target = keyCode == key::UP ? line - 1 : line + 1;
            if (target < 0) return moveTo(0);
            if (size_t(target) >= layout.lines.size()) return moveTo(len);
            const LineInfo& l = layout.lines[size_t(target)];
            // Keeps the horizontal position: the caret's x on this line is looked up at the
            // vertical middle of the target line.
            return moveTo(layout.caretAt(layout.caretX(caret), l.y + l.height() / 2));
        }
        case key::BACKSPACE:
            if (hasSelection) return erase(selectionBegin(), selectionEnd());
            // erase returns None when the field is not editable, so non-editable fields ignore
            // Backspace.
            return caret > 0 ? erase(caret - 1, caret) : EditResult::None;
        case key::DELETE:
            if (hasSelection) return erase(selectionBegin(), selectionEnd());
            // At the end of the text the range is empty and erase returns None.
            return erase(caret, std::min(caret + 1, len));
        case key::ENTER:
        case key::NUMPAD_ENTER:
            if (!editable || !multiline) return EditResult::None;
            // insert returns an empty text when maxChars leaves no room for the newline, so
            // nothing is reported.
            return insert(doc, U"\n", format).empty() ? EditResult::None : EditResult::Changed;
        default:
            return EditResult::None;
    }
}

}  // namespace nme::text
