/*
 * Implements the TextField display object: the content lives in a TextDocument, the caret and
 * selection in a TextEditor, and line positions in a cached TextLayout. Setters that alter content
 * or geometry call changed or reflowed, which mark the layout stale and call touched to bump
 * version_ and restart the caret timer. layout() rebuilds lazily, reflowing only from the
 * document's first changed character unless reflowAll_ is set, and then applies autoSize. Line,
 * character and scroll queries all go through layout(), so a query made after an edit causes the
 * reflow. Scrolling is a 1-based top line and a horizontal pixel offset, both clamped to the
 * layout's extent.
 */
#include "kit/text/TextField.hpp"

#include <cmath>

#include "kit/display/Stage.hpp"
#include "kit/text/HtmlText.hpp"
#include "kit/utils/PollTimer.hpp"
#include "runtime/core/Error.hpp"

namespace nme {

using text::toChars;
using text::toUtf8;

namespace {

// Upper bound on the box width and height set through set_width and set_height.
constexpr double kMaxBoxSide = 100000;

rt::String str(std::u32string_view chars) { return rt::String(toUtf8(chars)); }

// Runs of white space become one space, as condenseWhite asks of htmlText.
std::string condensed(std::string_view html) {
    std::string out;
    bool inSpace = false;
    for (char c : html) {
        // Works on UTF-8 bytes; bytes of multibyte sequences are all 0x80 or above, so they never
        // count as white space and pass unchanged.
        const bool space = c == ' ' || c == '\t' || c == '\n' || c == '\r';
        if (space && inSpace) continue;
        out.push_back(space ? ' ' : c);
        inSpace = space;
    }
    return out;
}

}  // namespace

TextField::TextField() : InteractiveObject("TextField") {}

void TextField::touched() {
    ++version_;
    // Every visible change restarts the caret timer and shows the caret.
    caretSince_ = PollTimer::now();
    caretShown_ = true;
}

void TextField::changed(bool textChanged) {
    layoutStale_ = true;
    touched();
    // The caret and anchor are pulled back into range when the text shrank.
    if (textChanged) editor_.clamp(doc_.length());
    // Auto-sized fields lay out now because their box depends on the text; other fields wait until
    // something queries the layout.
    if (autoSize_ != "none") layout();
}

void TextField::reflowed() {
    // Width, wrapping, masking or format changes affect every line, so the incremental update from
    // changedFrom is not enough.
    reflowAll_ = true;
    changed(false);
}

// ---- content ----

rt::String TextField::get_text() { return str(doc_.text()); }

void TextField::set_text(const rt::String& v) {
    // The whole text takes the default format, and the caret goes to the end.
    doc_.assign(toChars(v.view()), defaultFormat_);
    editor_.setSelection(doc_.length(), doc_.length(), doc_.length());
    changed(true);
}

rt::String TextField::get_htmlText() { return rt::String(text::toHtml(doc_, defaultFormat_)); }

void TextField::set_htmlText(const rt::String& v) {
    // condenseWhite acts on the markup before it is parsed.
    text::HtmlContent c = text::parseHtml(condenseWhite ? condensed(v.view()) : v.str(), defaultFormat_);
    doc_.assign(std::move(c.text), std::move(c.spans));
    editor_.setSelection(doc_.length(), doc_.length(), doc_.length());
    changed(true);
}

void TextField::appendText(const rt::String& v) {
    // A null format means the appended text continues the last character's format, or the default
    // one for an empty field. The caret is not moved, only clamped.
    doc_.replace(doc_.length(), doc_.length(), toChars(v.view()), nullptr, defaultFormat_);
    changed(true);
}

void TextField::set_textColor(int v) {
    // Only 24-bit RGB is kept. The new colour becomes the default and is also applied to all
    // existing text.
    defaultFormat_.color = uint32_t(v) & 0xFFFFFF;
    TextFormat colour;
    colour.color = int(defaultFormat_.color);
    doc_.applyFormat(colour, 0, doc_.length());
    changed(false);
}

void TextField::set_defaultTextFormat(const rt::Ref<TextFormat>& v) {
    if (!v) return;
    // Only text entered later is affected; existing spans keep their formats.
    v->applyTo(defaultFormat_);
    defaultFormat_.sanitise();
    if (doc_.length() == 0) reflowed();  // the empty line's height follows the format
}

void TextField::setTextFormat(const rt::Ref<TextFormat>& format, int beginIndex, int endIndex) {
    if (!format) return;
    // A negative beginIndex means the whole text; a negative endIndex means the single character
    // at b, so beginIndex 3 gives [3, 4).
    size_t b = beginIndex < 0 ? 0 : clampIndex(beginIndex);
    size_t e = beginIndex < 0 ? doc_.length() : endIndex < 0 ? b + 1 : clampIndex(endIndex);
    doc_.applyFormat(*format, b, e);
    changed(false);
}

rt::Ref<TextFormat> TextField::getTextFormat(int beginIndex, int endIndex) {
    size_t b = beginIndex < 0 ? 0 : clampIndex(beginIndex);
    size_t e = beginIndex < 0 ? doc_.length() : endIndex < 0 ? b + 1 : clampIndex(endIndex);
    // For an empty range the result is the format of the character before b, or of the first
    // character at 0.
    if (b >= e) return TextFormat::of(b > 0 ? doc_.formatAt(b - 1, defaultFormat_) : doc_.formatAt(0, defaultFormat_));
    auto out = TextFormat::of(doc_.formatAt(b, defaultFormat_));
    // Starting from the format at b, each overlapping span intersects its format in, leaving only
    // the values common to the range.
    for (const text::FormatSpan& s : doc_.spans())
        if (s.end > b && s.begin < e) out->intersect(s.format);
    return out;
}

void TextField::replaceText(int beginIndex, int endIndex, const rt::String& newText) {
    // Negative or reversed ranges are ignored without error.
    if (beginIndex < 0 || endIndex < beginIndex) return;
    replaceRange(clampIndex(beginIndex), clampIndex(endIndex), newText, nullptr);
}

// New text from replaceSelectedText takes the default format, as typed text does.
void TextField::replaceSelectedText(const rt::String& value) {
    replaceRange(editor_.selectionBegin(), editor_.selectionEnd(), value, &defaultFormat_);
}

void TextField::replaceRange(size_t begin, size_t end, const rt::String& value, const text::CharFormat* format) {
    std::u32string inserted = toChars(value.view());
    doc_.replace(begin, end, inserted, format, defaultFormat_);
    // The caret goes just after the inserted text.
    editor_.setSelection(begin + inserted.size(), begin + inserted.size(), doc_.length());
    changed(true);
}

// ---- box and behaviour ----

double TextField::get_width() { return DisplayObject::get_width(); }

void TextField::set_width(double v) { setBoxSide(boxWidth_, v, get_scaleX()); }

double TextField::get_height() { return DisplayObject::get_height(); }

void TextField::set_height(double v) { setBoxSide(boxHeight_, v, get_scaleY()); }

// The box takes the size in the parent's units: scaled fields keep their scale.
void TextField::setBoxSide(double& side, double v, double scale) {
    // Zero scale cannot be divided out; the test !(v >= 0) rejects negative values and NaN.
    if (scale == 0 || !(v >= 0)) return;
    // Setting width 200 on a field with scaleX 2 gives a box 100 wide, so the field still spans
    // 200 in the parent.
    side = std::min(v / std::abs(scale), kMaxBoxSide);
    reflowed();
}

void TextField::set_autoSize(const rt::String& v) {
    // Null means "none"; matching ignores case, and any unknown value also becomes "none".
    const rt::String n = v.isNull() ? rt::String("none") : v.toLowerCase();
    autoSize_ = (n == "left" || n == "right" || n == "center") ? n : rt::String("none");
    reflowed();
}

void TextField::set_wordWrap(bool v) {
    wordWrap_ = v;
    reflowed();
}

void TextField::set_type(const rt::String& v) {
    // Only "input" makes the field editable; layout is unaffected, so touched is enough.
    editor_.editable = v == "input";
    touched();
}

void TextField::set_selectable(bool v) {
    editor_.selectable = v;
    touched();
}

void TextField::set_border(bool v) {
    border_ = v;
    touched();
}

void TextField::set_borderColor(int v) {
    borderColor_ = uint32_t(v) & 0xFFFFFF;
    touched();
}

void TextField::set_background(bool v) {
    background_ = v;
    touched();
}

void TextField::set_backgroundColor(int v) {
    backgroundColor_ = uint32_t(v) & 0xFFFFFF;
    touched();
}

void TextField::set_restrict(const rt::String& v) {
    restrict_ = v;
    // A null restrict gives an inactive restriction, which allows every character.
    editor_.restriction = v.isNull() ? text::CharRestriction() : text::CharRestriction(toChars(v.view()));
}

void TextField::set_displayAsPassword(bool v) {
    password_ = v;
    editor_.concealed = v;
    // Masked characters can differ in width from the real ones, so every line reflows.
    reflowed();
}

void TextField::setSelection(int beginIndex, int endIndex) {
    // Taking the max collapses a reversed pair: setSelection(5, 2) gives an empty selection at 5.
    editor_.setSelection(clampIndex(beginIndex), clampIndex(std::max(beginIndex, endIndex)), doc_.length());
    touched();
}

// ---- layout and measures ----

std::u32string_view TextField::displayText(std::u32string& masked) const {
    // Every character except line breaks becomes '*', so the masked text keeps the same paragraphs
    // and character indices.
    if (!password_) return doc_.text();
    masked = doc_.text();
    for (char32_t& c : masked)
        if (c != U'\n' && c != U'\r') c = U'*';
    return masked;
}

const text::TextLayout& TextField::layout() {
    if (!layoutStale_) return layout_;
    std::u32string masked;
    const std::u32string_view shown = displayText(masked);
    // changedFrom is clamped to the shown length, since it may be npos or lie past text that was
    // removed.
    const text::LayoutInput input{shown, &doc_.spans(), defaultFormat_, boxWidth_, wordWrap_};
    // An edit leaves the paragraphs before it as they were.
    if (reflowAll_) text::TextLayout::rebuild(layout_, input);
    else text::TextLayout::update(layout_, input, std::min(doc_.changedFrom(), shown.size()));
    // Settling after the layout means the next update starts only from edits made after this one.
    doc_.settled();
    reflowAll_ = layoutStale_ = false;
    // applyAutoSize may move the field and rebuild the layout once more in the new box.
    applyAutoSize();
    return layout_;
}

void TextField::applyAutoSize() {
    if (autoSize_ == "none") return;
    double lines = 0;
    for (const text::LineInfo& l : layout_.lines) lines += l.height();
    if (!layout_.lines.empty()) lines -= layout_.lines.back().leading;
    boxHeight_ = std::ceil(lines) + 2 * text::kGutter;
    // With word wrap only the height follows the text; the width stays as set.
    if (wordWrap_) return;
    const double width = std::ceil(layout_.textWidth) + 2 * text::kGutter;
    if (width == boxWidth_) return;
    // The growth is in parent units. "right" moves x left by all of it and "center" by half, so
    // the right edge or the centre stays in place: growing from 100 to 140 at scale 1 moves a
    // centred field left by 20.
    const double grow = (width - boxWidth_) * std::abs(get_scaleX());
    if (autoSize_ == "right") set_x(get_x() - grow);
    else if (autoSize_ == "center") set_x(get_x() - grow / 2);
    boxWidth_ = width;
    // Alignment depends on the box width: lay out once more in the new box.
    std::u32string masked;
    text::TextLayout::rebuild(layout_, {displayText(masked), &doc_.spans(), defaultFormat_, boxWidth_, wordWrap_});
}

double TextField::get_textWidth() { return layout().textWidth; }
double TextField::get_textHeight() { return layout().textHeight; }
int TextField::get_numLines() { return int(layout().lines.size()); }

namespace {
// Every line query with a bad index throws this error instead of returning a default.
[[noreturn]] void outOfRange() { rt::throwError(rt::String("The supplied index is out of bounds.")); }
}  // namespace

rt::String TextField::getLineText(int lineIndex) {
    const auto& lines = layout().lines;
    if (lineIndex < 0 || size_t(lineIndex) >= lines.size()) outOfRange();
    const text::LineInfo& l = lines[size_t(lineIndex)];
    return str(std::u32string_view(doc_.text()).substr(l.begin, l.end - l.begin));
}

rt::Ref<TextLineMetrics> TextField::getLineMetrics(int lineIndex) {
    const auto& lines = layout().lines;
    if (lineIndex < 0 || size_t(lineIndex) >= lines.size()) outOfRange();
    const text::LineInfo& l = lines[size_t(lineIndex)];
    return rt::make<TextLineMetrics>(l.x, l.width, l.height(), l.ascent, l.descent, l.leading);
}

int TextField::getLineOffset(int lineIndex) {
    const auto& lines = layout().lines;
    if (lineIndex < 0 || size_t(lineIndex) >= lines.size()) outOfRange();
    return int(lines[size_t(lineIndex)].begin);
}

int TextField::getLineLength(int lineIndex) {
    const auto& lines = layout().lines;
    if (lineIndex < 0 || size_t(lineIndex) >= lines.size()) outOfRange();
    return int(lines[size_t(lineIndex)].end - lines[size_t(lineIndex)].begin);
}

int TextField::getLineIndexOfChar(int charIndex) {
    // An index at or past the end gives -1 without laying out.
    if (charIndex < 0 || size_t(charIndex) >= doc_.length()) return -1;
    return layout().lineOf(size_t(charIndex));
}

int TextField::getLineIndexAtPoint(double x, double y) {
    const auto& l = layout();
    // Only y is shifted by the vertical scroll; x is checked against the box and not scrolled.
    const double ly = y + scrollOffsetY();
    for (size_t i = 0; i < l.lines.size(); ++i)
        if (ly >= l.lines[i].y && ly < l.lines[i].y + l.lines[i].height() && x >= 0 && x < boxWidth_) return int(i);
    return -1;
}

rt::Ref<Rectangle> TextField::getCharBoundaries(int charIndex) {
    const auto& l = layout();
    if (charIndex < 0 || size_t(charIndex) >= l.length()) return nullptr;
    const text::CharBox b = l.charBox(size_t(charIndex));
    // Layout positions are turned into field coordinates by subtracting both scroll offsets.
    return rt::make<Rectangle>(b.x - scrollH_, b.y - scrollOffsetY(), b.width, b.height);
}

int TextField::getCharIndexAtPoint(double x, double y) { return layout().charAt(x + scrollH_, y + scrollOffsetY()); }

int TextField::getFirstCharInParagraph(int charIndex) {
    if (charIndex < 0 || size_t(charIndex) >= doc_.length()) return -1;
    // Walks back to the character just after the previous CR or LF.
    size_t i = size_t(charIndex);
    while (i > 0 && doc_.text()[i - 1] != U'\n' && doc_.text()[i - 1] != U'\r') --i;
    return int(i);
}

int TextField::getParagraphLength(int charIndex) {
    const int first = getFirstCharInParagraph(charIndex);
    if (first < 0) return -1;
    const std::u32string& t = doc_.text();
    size_t end = size_t(first);
    while (end < t.size() && t[end] != U'\n' && t[end] != U'\r') ++end;
    // The length includes the paragraph's break, with CRLF counting as two. In "ab\r\ncd", index 1
    // gives first 0 and end 4, so the length is 4.
    if (end < t.size()) end += (t[end] == U'\r' && end + 1 < t.size() && t[end + 1] == U'\n') ? 2 : 1;
    return int(end) - first;
}

// ---- scrolling ----

int TextField::get_maxScrollV() {
    const auto& lines = layout().lines;
    const double visible = boxHeight_ - 2 * text::kGutter;
    double sum = 0;
    size_t top = lines.size();
    while (top > 0 && sum + lines[top - 1].ascent + lines[top - 1].descent <= visible + 1e-6) {
        sum += lines[top - 1].height();
        --top;
    }
    // When no line fits, top stays at the line count and the minimum makes the last line the top.
    return int(std::min(top, lines.size() - 1)) + 1;
}

// The stored scrollV_ may lie out of range after the text shrinks, so reads clamp it.
int TextField::get_scrollV() { return std::clamp(scrollV_, 1, get_maxScrollV()); }

void TextField::set_scrollV(int v) {
    const int clamped = std::clamp(v, 1, get_maxScrollV());
    if (clamped == scrollV_) return;
    scrollV_ = clamped;
    touched();
}

int TextField::get_bottomScrollV() {
    const auto& lines = layout().lines;
    const double visible = boxHeight_ - 2 * text::kGutter;
    const size_t top = size_t(get_scrollV() - 1);
    size_t last = top;
    double sum = 0;
    for (size_t i = top; i < lines.size(); ++i) {
        // The top line always counts, even when it is taller than the box.
        if (i > top && sum + lines[i].ascent + lines[i].descent > visible + 1e-6) break;
        sum += lines[i].height();
        last = i;
    }
    return int(last) + 1;
}

int TextField::get_maxScrollH() {
    const double visible = boxWidth_ - 2 * text::kGutter;
    // The overflow is rounded up, so any fraction of a pixel beyond the box still allows one more
    // step.
    return std::max(0, int(std::ceil(layout().textWidth - visible)));
}

int TextField::get_scrollH() { return std::min(int(scrollH_), get_maxScrollH()); }

void TextField::set_scrollH(int v) {
    // The int clamp is stored in a double, so comparing with scrollH_ is exact and an unchanged
    // value causes no redraw.
    const double clamped = std::clamp(v, 0, get_maxScrollH());
    if (clamped == scrollH_) return;
    scrollH_ = clamped;
    touched();
}

double TextField::scrollOffsetY() {
    const auto& lines = layout().lines;
    const size_t top = size_t(get_scrollV() - 1);
    // The offset is measured from the first line's y, so the top gutter is not counted as scroll.
    return top < lines.size() ? lines[top].y - lines[0].y : 0;
}

}  // namespace nme
