#include "kit/text/TextLayout.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>

#include <hb.h>

#include "kit/text/Bidi.hpp"
#include "kit/text/Shaper.hpp"

namespace nme::text {

namespace {

bool isBreak(char32_t c) { return c == U'\n' || c == U'\r'; }
bool isSpace(char32_t c) { return c == U' ' || c == U'\t' || c == 0x3000; }

// A stretch of a paragraph in one format, face and direction, shaped.
struct Item {
    size_t begin, end;  // absolute character indices
    const CharFormat* format;
    FaceRef face;
    bool rightToLeft;
    int level;
    std::vector<ShapedGlyph> glyphs;  // clusters absolute
    bool monotone = true;  // clusters rise (or, right to left, fall) along the glyphs
};

constexpr uint32_t kNoItem = UINT32_MAX;
constexpr CharPlace kUnplaced{kGutter, std::numeric_limits<double>::quiet_NaN()};

struct Metrics {
    double ascent, descent;
};

Metrics metricsOf(const FaceRef& face, double size) {
    if (!face) return {size * 0.8, size * 0.2};
    const FaceMetrics& m = face.face->metrics();
    return {m.ascent * size, m.descent * size};
}

// A paragraph shaped and measured, as placing its lines reads it.
struct ShapedParagraph {
    size_t begin;  // its first character; `headItem` and `advance` count from it
    const CharFormat* format;  // the paragraph's: alignment, leading, tab stops
    std::vector<Item> items;  // in logical order, covering the paragraph
    std::vector<uint32_t> headItem;  // which item's glyphs start a cluster at each character
    std::vector<double> advance;  // each character's logical advance
    double advanceOf(size_t i) const { return advance[i - begin]; }
};

// One line of a paragraph and the room it is set in.
struct LineSpan {
    size_t start;  // first character
    size_t contentEnd;  // one past the last placed character
    size_t lineEnd;  // one past the line's break characters, if it has them
    double x0;  // left edge, indent included
    double right;  // right edge
    bool lastOfParagraph;  // not justified
};

// How a line's alignment sets it: where its pen starts and what each space gains.
struct LineSetting {
    double x;
    double width;  // of the glyphs, without trailing spaces
    int spaces;  // within that width
    double spaceExtra;  // added to each space when justified
};

// The pen along a line being placed.
struct Pen {
    double x;
    double baseline;
    double spaceExtra;
};

class Builder {
public:
    explicit Builder(const LayoutInput& in) : in_(in) {}

    TextLayout run() {
        out_.places.assign(in_.text.size(), kUnplaced);
        // A glyph a character, the usual most: a large text is not copied over as it grows.
        out_.glyphs.reserve(in_.text.size());
        layOut(0, kGutter);
        return std::move(out_);
    }

    // Keeps `kept` up to the start of paragraph `mark` and lays out the rest of the text anew.
    void resume(TextLayout& kept, size_t mark) {
        out_ = std::move(kept);
        const ParagraphMark at = out_.paragraphs[mark];
        const double top = out_.lines[at.firstLine].y;
        out_.paragraphs.resize(mark);
        out_.lines.resize(at.firstLine);
        out_.glyphs.truncate(at.firstGlyph);
        out_.underlines.resize(at.firstUnderline);
        out_.places.resize(at.begin);
        out_.places.resize(in_.text.size(), kUnplaced);
        if (in_.spans && !in_.spans->empty()) {
            auto span = std::partition_point(in_.spans->begin(), in_.spans->end(),
                                             [&](const FormatSpan& s) { return s.end <= at.begin; });
            span_ = std::min(size_t(span - in_.spans->begin()), in_.spans->size() - 1);
        }
        layOut(at.begin, top);
        kept = std::move(out_);
    }

private:
    void layOut(size_t p, double y) {
        const size_t n = in_.text.size();
        if (n == 0) y = paragraph(0, 0, 0, y);  // the empty text's one line
        while (p < n) {
            size_t e = p;
            while (e < n && !isBreak(in_.text[e])) ++e;
            size_t next = e;
            if (next < n) next += (in_.text[next] == U'\r' && next + 1 < n && in_.text[next + 1] == U'\n') ? 2 : 1;
            y = paragraph(p, e, next, y);
            p = next;
        }
        // A text ending in a newline has an empty last line, where the caret goes.
        if (n > 0 && isBreak(in_.text[n - 1])) y = paragraph(n, n, n, y);
        finish();
    }

    const CharFormat& formatAt(size_t i) {
        const auto* spans = in_.spans;
        if (!spans || spans->empty()) return in_.defaultFormat;
        while (span_ > 0 && (*spans)[span_].begin > i) --span_;
        while (span_ + 1 < spans->size() && (*spans)[span_].end <= i) ++span_;
        return (*spans)[span_].format;
    }

    FaceRef faceFor(const CharFormat& f) { return FontRegistry::instance().resolve(f.font, f.bold, f.italic); }

    // Lays out the paragraph [begin, end) whose line break runs to `next`; returns the next top.
    double paragraph(size_t begin, size_t end, size_t next, double top) {
        const CharFormat& para =
            begin < in_.text.size() ? formatAt(begin) : (begin > 0 ? formatAt(begin - 1) : in_.defaultFormat);
        out_.paragraphs.push_back({begin, out_.lines.size(), out_.glyphs.size(), out_.underlines.size()});
        const ShapedParagraph shaped = shapeParagraph(begin, end, para);
        reserveGlyphsFor(shaped.items);

        const double bulletRoom = para.bullet ? para.size * 1.5 : 0;
        const double left = kGutter + para.leftMargin + para.blockIndent + bulletRoom;
        const double right = in_.width - kGutter - para.rightMargin;
        size_t lineStart = begin;
        bool first = true;
        do {
            const double x0 = left + (first ? para.indent : 0);
            const size_t lineEnd = in_.wordWrap ? breakLine(lineStart, end, shaped, std::max(0.0, right - x0)) : end;
            const bool lastOfParagraph = lineEnd >= end;
            top = placeLine(shaped, {lineStart, lineEnd, lastOfParagraph ? next : lineEnd, x0, right, lastOfParagraph},
                            top);
            if (first && para.bullet) placeBullet(para, out_.lines.back(), x0 - bulletRoom + para.size * 0.4);
            lineStart = lineEnd;
            first = false;
        } while (lineStart < end);
        return top;
    }

    // Shapes the paragraph [begin, end) and measures the advance of each of its characters.
    ShapedParagraph shapeParagraph(size_t begin, size_t end, const CharFormat& para) {
        ShapedParagraph p{begin, &para, itemise(begin, end), std::vector<uint32_t>(end - begin, kNoItem),
                          std::vector<double>(end - begin, 0.0)};
        for (size_t k = 0; k < p.items.size(); ++k)
            for (const ShapedGlyph& g : p.items[k].glyphs) p.headItem[g.cluster - begin] = uint32_t(k);
        measureAdvances(p);
        return p;
    }

    // The logical advance of every character: its glyphs', its letter spacing, and for a tab the
    // way to the next stop, counted from the start of the paragraph's text.
    void measureAdvances(ShapedParagraph& p) const {
        std::vector<double>& advance = p.advance;
        const size_t begin = p.begin;
        const size_t end = begin + advance.size();
        for (const Item& item : p.items)
            for (const ShapedGlyph& g : item.glyphs) advance[g.cluster - begin] += g.advance;
        for (const Item& item : p.items)
            if (item.format->letterSpacing != 0)
                for (size_t i = item.begin; i < item.end; ++i)
                    if (advance[i - begin] != 0 || isSpace(in_.text[i]))
                        advance[i - begin] += item.format->letterSpacing;
        double pos = 0;
        for (size_t i = begin; i < end; ++i) {
            if (in_.text[i] == U'\t') {
                const double stop = nextTabStop(*p.format, pos);
                advance[i - begin] = stop - pos;
                pos = stop;
            } else {
                pos += advance[i - begin];
            }
        }
    }

    // Room for a paragraph's glyphs at once, growing by halves so many paragraphs stay linear.
    void reserveGlyphsFor(const std::vector<Item>& items) {
        size_t glyphCount = 0;
        for (const Item& item : items) glyphCount += item.glyphs.size();
        if (out_.glyphs.capacity() < out_.glyphs.size() + glyphCount)
            out_.glyphs.reserve(std::max(out_.glyphs.size() + glyphCount, out_.glyphs.capacity() * 3 / 2));
    }

    std::vector<Item> itemise(size_t begin, size_t end) {
        std::vector<Item> items;
        if (end <= begin) return items;
        // Control characters (tabs and the like) shape as spaces.
        std::u32string para(in_.text.substr(begin, end - begin));
        for (char32_t& c : para)
            if (c < 0x20 || c == 0x7F) c = U' ';
        const FaceRef fallback = FontRegistry::instance().fallback(false, false);
        for (const DirectionRun& run : directionRuns(para)) {
            size_t i = begin + run.begin;
            const size_t runEnd = begin + run.end;
            while (i < runEnd) {
                const CharFormat& f = formatAt(i);
                FaceRef face = faceFor(f);
                size_t j = i;
                FaceRef itemFace;
                while (j < runEnd && &formatAt(j) == &f) {
                    char32_t c = in_.text[j];
                    FaceRef use = face;
                    // Characters the face lacks come from the fallback face, or an installed one, that has them.
                    if (face && c > 0x20 && !face.face->hasGlyphFor(c)) {
                        FaceRef alt = FontRegistry::instance().fallbackFor(c, f.bold, f.italic);
                        if (alt && alt.face->hasGlyphFor(c)) use = alt;
                    }
                    if (j == i) itemFace = use;
                    else if (use.face != itemFace.face) break;
                    ++j;
                }
                if (!itemFace) itemFace = fallback;
                Item item{i, j, &f, itemFace, run.rightToLeft, run.level, {}};
                if (itemFace)
                    item.glyphs =
                        shape({para, i - begin, j - begin, itemFace.face.get(), f.size, run.rightToLeft, f.kerning});
                for (ShapedGlyph& g : item.glyphs) g.cluster += uint32_t(begin);
                for (size_t k = 1; k < item.glyphs.size() && item.monotone; ++k)
                    item.monotone = run.rightToLeft ? item.glyphs[k].cluster <= item.glyphs[k - 1].cluster
                                                    : item.glyphs[k].cluster >= item.glyphs[k - 1].cluster;
                items.push_back(std::move(item));
                i = j;
            }
        }
        return items;
    }

    // The end of the line starting at `start` that fits `avail` pixels, breaking after spaces.
    size_t breakLine(size_t start, size_t end, const ShapedParagraph& p, double avail) const {
        double width = 0;
        size_t lastBreak = start;  // one past the spaces of the last break opportunity
        for (size_t i = start; i < end; ++i) {
            char32_t c = in_.text[i];
            if (isSpace(c)) {
                width += p.advanceOf(i);
                lastBreak = i + 1;
                continue;
            }
            if (width + p.advanceOf(i) > avail + 1e-6 && i > start) {
                if (lastBreak > start) return lastBreak;
                return i;  // a word longer than the line breaks where it overflows
            }
            width += p.advanceOf(i);
        }
        return end;
    }

    // Places the line's characters and glyphs; returns the top of the next line.
    double placeLine(const ShapedParagraph& p, const LineSpan& line, double top) {
        const std::span<const Item> items = itemsOn(p.items, line);
        const Metrics m = lineMetrics(items, *p.format);
        const LineSetting setting = settle(p, line);
        const LineInfo info{line.start, line.lineEnd, line.contentEnd,
                            setting.x,  top,          setting.width + setting.spaceExtra * setting.spaces,
                            m.ascent,   m.descent,    p.format->leading};
        Pen pen{setting.x, top + m.ascent, setting.spaceExtra};
        for (const Item* item : visualOrder(items)) placeItem(p, line, *item, pen);
        // Line-ending characters sit at the end of the line.
        for (size_t i = line.contentEnd; i < line.lineEnd; ++i) out_.places[i] = {pen.x, 0};
        out_.lines.push_back(info);
        return top + info.height();
    }

    // Items are in logical order and cover the paragraph: the line's are one stretch of them.
    static std::span<const Item> itemsOn(const std::vector<Item>& items, const LineSpan& line) {
        const auto first =
            std::partition_point(items.begin(), items.end(), [&](const Item& item) { return item.end <= line.start; });
        auto last = first;
        while (last != items.end() && last->begin < line.contentEnd) ++last;
        return {first, last};
    }

    // The largest vertical metrics of the line's items, or those of the paragraph format.
    Metrics lineMetrics(std::span<const Item> items, const CharFormat& para) {
        if (items.empty()) return metricsOf(faceFor(para), para.size);
        Metrics m{0, 0};
        for (const Item& item : items) {
            const Metrics im = metricsOf(item.face, item.format->size);
            m.ascent = std::max(m.ascent, im.ascent);
            m.descent = std::max(m.descent, im.descent);
        }
        return m;
    }

    // Where the line starts and how far its spaces stretch under the paragraph's alignment.
    LineSetting settle(const ShapedParagraph& p, const LineSpan& line) const {
        // Trailing spaces take no width for alignment.
        size_t visibleEnd = line.contentEnd;
        while (visibleEnd > line.start && isSpace(in_.text[visibleEnd - 1])) --visibleEnd;
        LineSetting s{line.x0, 0, 0, 0};
        for (size_t i = line.start; i < visibleEnd; ++i) {
            s.width += p.advanceOf(i);
            if (isSpace(in_.text[i])) ++s.spaces;
        }
        const Align align = p.format->align;
        const double avail = line.right - line.x0;
        switch (align) {
            case Align::Left:
                break;
            case Align::Center:
                s.x += std::max(0.0, (avail - s.width) / 2);
                break;
            case Align::Right:
                s.x += std::max(0.0, avail - s.width);
                break;
            case Align::Justify:
                if (!line.lastOfParagraph && s.spaces > 0 && in_.wordWrap && avail > s.width)
                    s.spaceExtra = (avail - s.width) / s.spaces;
                break;
        }
        if (s.spaceExtra == 0 && align != Align::Left) s.x = std::round(s.x);
        return s;
    }

    // The line's items in visual order: from the highest level down to 1, every stretch at that
    // level or higher reversed.
    static std::vector<const Item*> visualOrder(std::span<const Item> items) {
        std::vector<const Item*> order;
        int highest = 0;
        for (const Item& item : items) order.push_back(&item), highest = std::max(highest, item.level);
        for (int level = highest; level >= 1; --level)
            for (size_t i = 0; i < order.size();) {
                if (order[i]->level < level) {
                    ++i;
                    continue;
                }
                size_t j = i;
                while (j < order.size() && order[j]->level >= level) ++j;
                std::reverse(order.begin() + i, order.begin() + j);
                i = j;
            }
        return order;
    }

    // Places the glyphs of `item` that stand on the line, and their characters, from the pen on;
    // then its underline.
    void placeItem(const ShapedParagraph& p, const LineSpan& line, const Item& item, Pen& pen) {
        const CharFormat& f = *item.format;
        const double runStart = pen.x;
        const uint32_t itemIndex = uint32_t(&item - p.items.data());
        const auto [from, to] = glyphsWithin(item, line.start, line.contentEnd);
        for (size_t gi = from; gi < to; ++gi) {
            const ShapedGlyph& g = item.glyphs[gi];
            if (g.cluster < line.start || g.cluster >= line.contentEnd) continue;
            const bool head = gi == 0 || item.glyphs[gi - 1].cluster != g.cluster;
            if (head) placeCluster(p, line, g.cluster, itemIndex, pen);
            if (!isSpace(in_.text[g.cluster]) && g.glyph != 0)
                out_.glyphs.push(item.face, f.size, f.color,
                                 {pen.x + g.offsetX, pen.baseline - g.offsetY, g.glyph, g.cluster});
            if (in_.text[g.cluster] == U'\t') {  // its advance reaches the tab stop
                pen.x += p.advanceOf(g.cluster) + pen.spaceExtra;
                continue;
            }
            pen.x += g.advance;
            const bool lastOfCluster = gi + 1 >= item.glyphs.size() || item.glyphs[gi + 1].cluster != g.cluster;
            if (lastOfCluster) {
                if (f.letterSpacing != 0 && (g.advance != 0 || isSpace(in_.text[g.cluster]))) pen.x += f.letterSpacing;
                if (isSpace(in_.text[g.cluster])) pen.x += pen.spaceExtra;
            }
        }
        if (f.underline && pen.x > runStart) {
            const FaceMetrics fm = item.face ? item.face.face->metrics() : FaceMetrics{};
            out_.underlines.push_back({runStart, pen.x, pen.baseline + fm.underlinePosition * f.size,
                                       std::max(1.0, fm.underlineThickness * f.size), f.color});
        }
    }

    // The box of the cluster starting at `cluster` is its whole logical advance; its further
    // characters (combining marks) share its right edge.
    void placeCluster(const ShapedParagraph& p, const LineSpan& line, size_t cluster, uint32_t itemIndex,
                      const Pen& pen) {
        const double w = p.advanceOf(cluster) + (isSpace(in_.text[cluster]) ? pen.spaceExtra : 0);
        out_.places[cluster] = {pen.x, w};
        for (size_t c = cluster + 1; c < line.contentEnd && p.advanceOf(c) == 0 && !isSpace(in_.text[c]) &&
                                     p.headItem[c - p.begin] != itemIndex;
             ++c)
            out_.places[c] = {pen.x + w, 0};
    }

    static double nextTabStop(const CharFormat& para, double pos) {
        for (int stop : para.tabStops)
            if (stop > pos + 1e-6) return stop;
        const double every = para.size * 4;
        return (std::floor(pos / every + 1e-9) + 1) * every;
    }

    void placeBullet(const CharFormat& para, const LineInfo& line, double x) {
        FaceRef face = faceFor(para);
        hb_codepoint_t glyph = 0;
        if (!face || !hb_font_get_nominal_glyph(face.face->shapingFont(), 0x2022, &glyph)) return;
        out_.glyphs.push(face, para.size, para.color, {x, line.y + line.ascent, uint32_t(glyph), uint32_t(line.begin)});
    }

    // The glyphs of `item` whose clusters may lie in [start, end): all of them unless the
    // clusters are in order, as the shaper gives them.
    static std::pair<size_t, size_t> glyphsWithin(const Item& item, size_t start, size_t end) {
        const auto& g = item.glyphs;
        if (!item.monotone) return {0, g.size()};
        auto before = [&](size_t edge) {
            return size_t(std::partition_point(g.begin(), g.end(),
                                               [&](const ShapedGlyph& x) {
                                                   return item.rightToLeft ? x.cluster >= edge : x.cluster < edge;
                                               }) -
                          g.begin());
        };
        return item.rightToLeft ? std::pair{before(end), before(start)} : std::pair{before(start), before(end)};
    }

    void finish() {
        double w = 0, h = 0;
        for (const LineInfo& l : out_.lines) {
            w = std::max(w, l.x - kGutter + l.width);
            h += l.height();
        }
        if (!out_.lines.empty()) h -= out_.lines.back().leading;
        out_.textWidth = in_.text.empty() ? 0 : w;
        out_.textHeight = in_.text.empty() ? 0 : h;
    }

    const LayoutInput& in_;
    TextLayout out_;
    size_t span_ = 0;
};

}  // namespace

TextLayout TextLayout::build(const LayoutInput& input) { return Builder(input).run(); }

void TextLayout::rebuild(TextLayout& layout, const LayoutInput& input) {
    layout = TextLayout();
    layout = build(input);
}

void TextLayout::update(TextLayout& layout, const LayoutInput& input, size_t changedFrom) {
    const auto& marks = layout.paragraphs;
    changedFrom = std::min(changedFrom, input.text.size());
    size_t mark = size_t(std::partition_point(marks.begin(), marks.end(),
                                              [&](const ParagraphMark& m) { return m.begin <= changedFrom; }) -
                         marks.begin());
    // From the paragraph holding the change; one ended by "\r" may take a "\n" into its break.
    if (mark > 0) --mark;
    while (mark > 0 && input.text[marks[mark].begin - 1] == U'\r') --mark;
    if (mark == 0) {
        rebuild(layout, input);
        return;
    }
    Builder(input).resume(layout, mark);
}

int TextLayout::lineOf(size_t index) const {
    const auto line =
        std::partition_point(lines.begin(), lines.end(), [&](const LineInfo& l) { return l.end <= index; });
    if (line != lines.end()) return int(line - lines.begin());
    return lines.empty() ? 0 : int(lines.size() - 1);
}

// The characters of a line take its top and height, the same as its ascent and descent.
CharBox TextLayout::charBox(size_t index) const {
    const CharPlace& p = places[index];
    if (!p.placed()) return {kGutter, kGutter, 0, 0};
    const LineInfo& line = lines[size_t(lineOf(index))];
    return {p.x, line.y, p.width, line.ascent + line.descent};
}

// The first character in logical order whose box holds the point: lines hold their characters
// in that order.
int TextLayout::charAt(double x, double y) const {
    for (const LineInfo& line : lines) {
        if (!(y >= line.y && y < line.y + (line.ascent + line.descent))) continue;
        for (size_t i = line.begin; i < line.end && i < places.size(); ++i) {
            const CharPlace& p = places[i];
            if (p.placed() && x >= p.x && x < p.x + p.width) return int(i);
        }
    }
    return -1;
}

size_t TextLayout::caretAt(double x, double y) const {
    if (lines.empty()) return 0;
    size_t li = 0;
    while (li + 1 < lines.size() && y >= lines[li].y + lines[li].height()) ++li;
    const LineInfo& line = lines[li];
    const size_t end = std::min(line.contentEnd, places.size());
    size_t best = line.begin;
    double bestDist = 1e300;
    for (size_t i = line.begin; i <= end; ++i) {
        double cx = caretX(i);
        double d = std::abs(cx - x);
        if (d < bestDist) {
            bestDist = d;
            best = i;
        }
    }
    return best;
}

double TextLayout::caretX(size_t index) const {
    if (index < places.size()) return places[index].x;
    if (!lines.empty() && lines.back().begin >= places.size()) return lines.back().x;  // after a final newline
    if (!places.empty()) {
        const CharBox last = charBox(places.size() - 1);
        return last.x + last.width;
    }
    return lines.empty() ? kGutter : lines[0].x;
}

}  // namespace nme::text
