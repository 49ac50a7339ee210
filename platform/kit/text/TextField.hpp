#pragma once
// "nme.text.TextField": a box of formatted text on the display list, dynamic or input. It lays
// its text out with the text engine, draws it for the renderer through the content hook, and
// edits it with the keyboard and mouse when it is an input field with the focus.
#include <functional>

#include "kit/display/InteractiveObject.hpp"
#include "kit/text/TextDocument.hpp"
#include "kit/text/TextEditor.hpp"
#include "kit/text/TextFormat.hpp"
#include "kit/text/TextLayout.hpp"
#include "kit/text/TextLineMetrics.hpp"

namespace nme {

class TextField : public InteractiveObject {
    RT_CLASS(TextField)
public:
    TextField();

    // Content.
    rt::String get_text();
    void set_text(const rt::String& v);
    rt::String get_htmlText();
    void set_htmlText(const rt::String& v);
    void appendText(const rt::String& v);
    int get_length() const { return int(doc_.length()); }
    int get_textColor() const { return int(defaultFormat_.color); }
    void set_textColor(int v);
    rt::Ref<TextFormat> get_defaultTextFormat() const { return TextFormat::of(defaultFormat_); }
    void set_defaultTextFormat(const rt::Ref<TextFormat>& v);
    void setTextFormat(const rt::Ref<TextFormat>& format, int beginIndex = -1, int endIndex = -1);
    rt::Ref<TextFormat> getTextFormat(int beginIndex = -1, int endIndex = -1);
    void replaceText(int beginIndex, int endIndex, const rt::String& newText);
    void replaceSelectedText(const rt::String& value);

    // Box and behaviour.
    double get_width();
    void set_width(double v);
    double get_height();
    void set_height(double v);
    const rt::String& get_autoSize() const { return autoSize_; }
    void set_autoSize(const rt::String& v);
    bool get_wordWrap() const { return wordWrap_; }
    void set_wordWrap(bool v);
    bool get_multiline() const { return editor_.multiline; }
    void set_multiline(bool v) { editor_.multiline = v; }
    rt::String get_type() const { return rt::String(editor_.editable ? "input" : "dynamic"); }
    void set_type(const rt::String& v);
    bool get_selectable() const { return editor_.selectable; }
    void set_selectable(bool v);
    bool get_border() const { return border_; }
    void set_border(bool v);
    int get_borderColor() const { return int(borderColor_); }
    void set_borderColor(int v);
    bool get_background() const { return background_; }
    void set_background(bool v);
    int get_backgroundColor() const { return int(backgroundColor_); }
    void set_backgroundColor(int v);
    int get_maxChars() const { return editor_.maxChars; }
    void set_maxChars(int v) { editor_.maxChars = std::max(0, v); }
    const rt::String& get_restrict() const { return restrict_; }
    void set_restrict(const rt::String& v);
    bool get_displayAsPassword() const { return password_; }
    void set_displayAsPassword(bool v);
    bool embedFonts = false;
    bool condenseWhite = false;
    bool mouseWheelEnabled = true;
    bool alwaysShowSelection = false;
    rt::Dynamic antiAliasType;
    rt::String gridFitType = rt::String("pixel");
    double sharpness = 0;
    double thickness = 0;

    // Selection.
    int get_selectionBeginIndex() const { return int(editor_.selectionBegin()); }
    int get_selectionEndIndex() const { return int(editor_.selectionEnd()); }
    int get_caretIndex() const { return int(editor_.caret); }
    void setSelection(int beginIndex, int endIndex);

    // Measures.
    double get_textWidth();
    double get_textHeight();
    int get_numLines();
    rt::String getLineText(int lineIndex);
    rt::Ref<TextLineMetrics> getLineMetrics(int lineIndex);
    int getLineOffset(int lineIndex);
    int getLineLength(int lineIndex);
    int getLineIndexOfChar(int charIndex);
    int getLineIndexAtPoint(double x, double y);
    rt::Ref<Rectangle> getCharBoundaries(int charIndex);
    int getCharIndexAtPoint(double x, double y);
    int getFirstCharInParagraph(int charIndex);
    int getParagraphLength(int charIndex);  // including its line break

    // Scrolling: scrollV and bottomScrollV count lines from 1, scrollH pixels.
    int get_scrollV();
    void set_scrollV(int v);
    int get_maxScrollV();
    int get_bottomScrollV();
    int get_scrollH();
    void set_scrollH(int v);
    int get_maxScrollH();

    // ---- kit internals ----
    uint64_t contentVersion() override;
    geom::Box contentBounds() override;
    bool contentHitTest(double x, double y) override;
    const ContentImage* contentImage(double scaleX, double scaleY) override;
    bool takesTabFocus() const override { return editor_.editable || tabEnabled; }
    void onTextInput(const rt::String& text) override;
    void onKeyDown(int keyCode, int charCode, bool shift, bool ctrl) override;
    bool dispatchEvent(const rt::Ref<Event>& event) override;

    const text::TextLayout& layout();
    // Opens a link's URL that is not an "event:" link: the desktop's handler unless replaced.
    static std::function<void(const rt::String& url, const rt::String& target)>& linkOpener();
    static const double kMaxSurfaceSide, kMaxSurfacePixels;
    uint64_t rasterCount() const { return rasterCount_; }

private:
    void changed(bool textChanged);  // layout and picture are stale
    void reflowed();  // the box or what is shown changed: every line is stale
    void touched();  // only the picture is stale
    void applyAutoSize();
    void replaceRange(size_t begin, size_t end, const rt::String& value, const text::CharFormat* format);
    void setBoxSide(double& side, double v, double scale);
    // The characters laid out: the text itself, or `masked` filled with a password's stars.
    std::u32string_view displayText(std::u32string& masked) const;
    bool hasFocus() const;
    void dispatchChange();
    void dispatchScroll();  // after the user scrolled
    void followLink(double localX, double localY);
    void scrollToCaret();  // an input field keeps its caret in view
    void render(double scale);
    size_t clampIndex(int i) const { return i < 0 ? 0 : std::min(size_t(i), doc_.length()); }
    double scrollOffsetY();

    text::TextDocument doc_;
    text::CharFormat defaultFormat_;
    text::TextEditor editor_;
    text::TextLayout layout_;
    bool layoutStale_ = true;
    bool reflowAll_ = true;  // else only the paragraphs from the document's first change on
    double boxWidth_ = 100, boxHeight_ = 100;
    rt::String autoSize_ = rt::String("none");
    bool wordWrap_ = false;
    bool border_ = false, background_ = false, password_ = false;
    uint32_t borderColor_ = 0x000000, backgroundColor_ = 0xFFFFFF;
    rt::String restrict_;
    int scrollV_ = 1;
    double scrollH_ = 0;
    bool selecting_ = false;  // the mouse is dragging out a selection
    static constexpr double kCaretBlinkMs = 530;
    double caretSince_ = 0;  // the caret shows for a full half period after each change
    bool caretShown_ = true;

    uint64_t version_ = 1;
    uint64_t renderedVersion_ = 0;
    double renderedScale_ = 0;
    uint64_t rasterCount_ = 0;
    Surface surface_;
    ContentImage image_;
};

}  // namespace nme
