#pragma once
// Lays out formatted text in a field's box: paragraphs at "\n" and "\r", shaping per run of one
// format and direction, line breaking at spaces for word wrap, alignment, margins, indents and
// leading. Coordinates are the field's own, with its 2-pixel gutter, before scrolling.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "kit/text/CharFormat.hpp"
#include "kit/text/FontRegistry.hpp"
#include "kit/text/PlacedGlyphs.hpp"

namespace nme::text {

constexpr double kGutter = 2;

struct Underline {
    double x0, x1, y, thickness;
    uint32_t color;
};

struct LineInfo {
    size_t begin;  // first character
    size_t end;  // one past the last, including the line's ending newline
    size_t contentEnd;  // before that newline
    double x;  // left of the first glyph
    double y;  // top of the line
    double width;  // of the glyphs, without trailing spaces
    double ascent;
    double descent;
    double leading;
    double height() const { return ascent + descent + leading; }
};

// Where a paragraph's share of the layout starts, so a later paragraph can be laid out again.
struct ParagraphMark {
    size_t begin;  // first character
    size_t firstLine, firstGlyph, firstUnderline;
};

struct CharBox {
    double x, y, width, height;
};

// Where a character stands along its line, which gives its top and height: a text of millions
// of characters keeps two numbers a character, not four.
struct CharPlace {
    double x, width;
    bool placed() const { return !std::isnan(width); }  // a character no glyph placed has a NaN width
};

struct LayoutInput {
    std::u32string_view text;
    const std::vector<FormatSpan>* spans;  // contiguous, covering the text; may be empty for no text
    CharFormat defaultFormat;  // for an empty text or a line without characters
    double width = 100;  // the box
    bool wordWrap = false;
};

class TextLayout {
public:
    static TextLayout build(const LayoutInput& input);
    // Builds `layout` anew, the old one released first, so a large text is never held twice.
    static void rebuild(TextLayout& layout, const LayoutInput& input);
    // Lays `input` out again where it differs from what `layout` was built from only at
    // `changedFrom` and after (text and formats; box and wrapping the same): the paragraphs
    // before the one holding `changedFrom` are kept, the rest is laid out anew.
    static void update(TextLayout& layout, const LayoutInput& input, size_t changedFrom);

    std::vector<LineInfo> lines;  // at least one
    PlacedGlyphs glyphs;
    std::vector<Underline> underlines;
    std::vector<CharPlace> places;  // one per character, in logical order
    std::vector<ParagraphMark> paragraphs;
    double textWidth = 0;
    double textHeight = 0;

    // A character's box; {kGutter, kGutter, 0, 0} for one no glyph placed.
    CharBox charBox(size_t index) const;
    // The line holding character `index` (the last line for the end of the text).
    int lineOf(size_t index) const;
    // The character under the point, or -1.
    int charAt(double x, double y) const;
    // The insertion point nearest to the point.
    size_t caretAt(double x, double y) const;
    // Where a caret before character `index` stands: x and the line.
    double caretX(size_t index) const;
    size_t length() const { return places.size(); }
};

}  // namespace nme::text
