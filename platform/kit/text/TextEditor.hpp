#pragma once
// Editing of a text document by the keyboard: caret and selection, typing with maxChars and
// restrict, Backspace and Delete, arrows, Home and End, Enter in multiline fields, Ctrl+A and the
// clipboard keys. The field hands it key-downs and text input; it reports what changed.
#include <functional>
#include <string>

#include "kit/text/TextDocument.hpp"
#include "kit/text/TextLayout.hpp"

namespace nme::text {

// Which characters typing may enter: the conventional restrict pattern ("a-z0-9", ranges with
// '-', "^" switching to excluded characters, '\' escaping); null allows everything.
class CharRestriction {
public:
    CharRestriction() = default;
    explicit CharRestriction(std::u32string_view pattern);
    bool allows(char32_t c) const;
    bool active() const { return active_; }

private:
    struct Range {
        char32_t first, last;
        bool allow;
    };
    bool active_ = false;
    bool startsWithExclusion_ = false;
    std::vector<Range> ranges_;
};

// Where the clipboard keys read and write: the kit's general clipboard unless replaced.
struct ClipboardSlot {
    std::function<std::string()> read;
    std::function<void(const std::string&)> write;
    static ClipboardSlot& instance();
};

enum class EditResult { None, Moved, Changed };

class TextEditor {
public:
    size_t anchor = 0;  // where the selection started
    size_t caret = 0;  // the moving end
    int maxChars = 0;  // 0: no limit
    bool multiline = false;
    bool editable = false;
    bool selectable = true;
    bool concealed = false;  // a password: never copied out
    CharRestriction restriction;

    size_t selectionBegin() const { return std::min(anchor, caret); }
    size_t selectionEnd() const { return std::max(anchor, caret); }
    void setSelection(size_t begin, size_t end, size_t length);
    void clamp(size_t length);

    // Typed text in `format`: filtered, cut to maxChars, replacing the selection. Returns the
    // text entered.
    std::u32string insert(TextDocument& doc, std::u32string_view typed, const CharFormat& format);
    // A key-down (conventional key codes). `layout` gives line positions for Up and Down.
    EditResult keyDown(TextDocument& doc, const TextLayout& layout, int keyCode, bool ctrl, bool shift,
                       const CharFormat& format);
};

}  // namespace nme::text
