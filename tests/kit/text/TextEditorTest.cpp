// Keyboard editing: typing, deleting, selections, maxChars, restrict and the clipboard keys.
#include <gtest/gtest.h>

#include "kit/ui/Keyboard.hpp"

#include "kit/desktop/Clipboard.hpp"
#include "kit/text/TextEditor.hpp"

using namespace nme::text;
namespace key = nme::key;

namespace {

// Bundles a document with its editor and the format for typed text; the editor starts editable so
// typing and deleting work.
struct Field {
    TextDocument doc;
    TextEditor editor;
    CharFormat format;
    Field() { editor.editable = true; }
    std::string text() const { return toUtf8(doc.text()); }
    void type(std::u32string_view s) { editor.insert(doc, s, format); }
    // Builds a fresh unwrapped, 200-wide layout from the current text before each key, because
    // keyDown needs positions from the layout.
    EditResult key(int code, bool ctrl = false, bool shift = false) {
        std::vector<FormatSpan> spans = doc.spans();
        TextLayout layout = TextLayout::build({doc.text(), &spans, format, 200, false});
        return editor.keyDown(doc, layout, code, ctrl, shift, format);
    }
};

}  // namespace

TEST(TextEditor, TypingDeletingAndMoving) {
    Field f;
    f.type(U"helo");
    // The caret goes from 4 to 3, so the inserted l lands between the l and the o and the caret
    // ends at 4.
    f.key(key::LEFT);
    f.type(U"l");
    EXPECT_EQ(f.text(), "hello");
    EXPECT_EQ(f.editor.caret, 4u);
    f.key(key::END);
    EXPECT_EQ(f.key(key::BACKSPACE), EditResult::Changed);
    EXPECT_EQ(f.text(), "hell");
    f.key(key::HOME);
    // Backspace with the caret at 0 has nothing to delete and reports no change.
    EXPECT_EQ(f.key(key::BACKSPACE), EditResult::None);
    EXPECT_EQ(f.key(key::DELETE), EditResult::Changed);
    EXPECT_EQ(f.text(), "ell");
    f.key(key::ENTER);  // single line: no newline
    EXPECT_EQ(f.text(), "ell");
    f.editor.multiline = true;
    f.key(key::ENTER);
    EXPECT_EQ(f.text(), "\nell");
    f.type(U"a\rb");
    EXPECT_EQ(f.text(), "\na\nbell");  // "\r" typed is a newline
}

TEST(TextEditor, SelectionsAreReplacedAndCopied) {
    Field f;
    f.type(U"hello world");
    f.key(key::HOME);
    // The anchor stays at 0 while the caret moves right five times, selecting "hello".
    for (int i = 0; i < 5; ++i) f.key(key::RIGHT, false, true);  // shift+right selects
    EXPECT_EQ(f.editor.selectionBegin(), 0u);
    EXPECT_EQ(f.editor.selectionEnd(), 5u);
    // Copying leaves the selection in place, so the typed text then replaces it.
    f.key(key::C, true);
    f.type(U"bye");
    EXPECT_EQ(f.text(), "bye world");
    f.key(key::A, true);
    // Select all and cut empties the field and leaves "bye world" on the clipboard.
    f.key(key::X, true);
    EXPECT_EQ(f.text(), "");
    f.key(key::V, true);
    EXPECT_EQ(f.text(), "bye world");
    // Selects " world" (offsets 3 to 9), so pasting keeps "bye" and appends the clipboard text
    // after it.
    f.editor.setSelection(3, 9, f.doc.length());
    f.key(key::V, true);
    EXPECT_EQ(f.text(), "byebye world");
    f.editor.setSelection(0, 3, f.doc.length());
    f.key(key::LEFT);  // collapses to the start
    EXPECT_EQ(f.editor.caret, 0u);
    EXPECT_EQ(f.editor.anchor, 0u);
}

TEST(TextEditor, MaxCharsAndRestrictFilterTyping) {
    Field f;
    f.editor.maxChars = 5;
    f.type(U"abcdefgh");
    EXPECT_EQ(f.text(), "abcde");
    // Selects "bc"; the third argument is the document length.
    f.editor.setSelection(1, 3, 5);
    f.type(U"XYZ");  // two freed by the selection, one more refused
    EXPECT_EQ(f.text(), "aXYde");

    struct Case {
        const char32_t* pattern;
        const char32_t* typed;
        const char* kept;
    } cases[] = {
        {U"0-9", U"a1b2c3", "123"}, {U"a-z", U"aBc", "ac"},    {U"^0-9", U"a1b2", "ab"},
        {U"a-z^m", U"lmn", "ln"},   {U"\\-0-9", U"-1x", "-1"}, {U"", U"abc", ""},
    };
    for (const auto& c : cases) {
        Field r;
        r.editor.restriction = CharRestriction(c.pattern);
        r.type(c.typed);
        EXPECT_EQ(r.text(), c.kept) << r.text();
    }
}

TEST(TextEditor, ReadOnlyFieldsOnlyMoveAndCopy) {
    Field f;
    f.type(U"fixed");
    f.editor.editable = false;
    EXPECT_EQ(f.key(key::BACKSPACE), EditResult::None);
    EXPECT_EQ(f.key(key::V, true), EditResult::None);
    // Caret movement still works and is reported as Moved, while the text is left untouched.
    EXPECT_EQ(f.key(key::LEFT), EditResult::Moved);
    EXPECT_EQ(f.text(), "fixed");
}

TEST(TextEditor, ClipboardKeysUseTheGeneralClipboard) {
    Field f;
    f.type(U"copy this");
    f.key(key::A, true);
    f.key(key::C, true);
    // The clipboard is process-wide, so the copy is visible through generalClipboard and a value
    // set there is what ctrl+V pastes.
    EXPECT_EQ(nme::Clipboard::generalClipboard()->get_text(), "copy this");
    nme::Clipboard::generalClipboard()->set_text("pasted");
    f.key(key::END);
    f.key(key::V, true);
    EXPECT_EQ(f.text(), "copy thispasted");
}
