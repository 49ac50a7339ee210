#include "kit/text/TextLayout.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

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
        std::vector<Item> items = itemise(begin, end);
        // Which item's glyphs start a cluster at each character, for combining marks.
        std::vector<uint32_t> headItem(end - begin, kNoItem);
        size_t glyphCount = 0;
        for (size_t k = 0; k < items.size(); ++k) {
            for (const ShapedGlyph& g : items[k].glyphs) headItem[g.cluster - begin] = uint32_t(k);
            glyphCount += items[k].glyphs.size();
        }
        // Room for the paragraph's glyphs at once, growing by halves so many paragraphs stay linear.
        if (out_.glyphs.capacity() < out_.glyphs.size() + glyphCount)
            out_.glyphs.reserve(std::max(out_.glyphs.size() + glyphCount, out_.glyphs.capacity() * 3 / 2));
        // Logical advance of every character.
        std::vector<double> advance(end - begin, 0.0);
        for (const Item& item : items)
            for (const ShapedGlyph& g : item.glyphs) advance[g.cluster - begin] += g.advance;
        for (const Item& item : items)
            if (item.format->letterSpacing != 0)
                for (size_t i = item.begin; i < item.end; ++i)
                    if (advance[i - begin] != 0 || isSpace(in_.text[i]))
                        advance[i - begin] += item.format->letterSpacing;

        // Tabs advance to the next stop, counted from the start of the paragraph's text.
        double pos = 0;
        for (size_t i = begin; i < end; ++i) {
            if (in_.text[i] == U'\t') {
                const double stop = nextTabStop(para, pos);
                advance[i - begin] = stop - pos;
                pos = stop;
            } else {
                pos += advance[i - begin];
            }
        }

        const double bulletRoom = para.bullet ? para.size * 1.5 : 0;
        const double left = kGutter + para.leftMargin + para.blockIndent + bulletRoom;
        const double right = in_.width - kGutter - para.rightMargin;
        size_t lineStart = begin;
        bool first = true;
        do {
            double x0 = left + (first ? para.indent : 0);
            size_t lineEnd = in_.wordWrap ? breakLine(lineStart, end, begin, advance, std::max(0.0, right - x0)) : end;
            bool lastOfParagraph = lineEnd >= end;
            top = placeLine(items, headItem, para, lineStart, lastOfParagraph ? next : lineEnd, lineEnd, advance, begin,
                            x0, right, top, lastOfParagraph);
            if (first && para.bullet) placeBullet(para, out_.lines.back(), x0 - bulletRoom + para.size * 0.4);
            lineStart = lineEnd;
            first = false;
        } while (lineStart < end);
        return top;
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
    size_t breakLine(size_t start, size_t end, size_t base, const std::vector<double>& advance, double avail) {
        double width = 0;
        size_t lastBreak = start;  // one past the spaces of the last break opportunity
        for (size_t i = start; i < end; ++i) {
            char32_t c = in_.text[i];
            if (isSpace(c)) {
                width += advance[i - base];
                lastBreak = i + 1;
                continue;
            }
            if (width + advance[i - base] > avail + 1e-6 && i > start) {
                if (lastBreak > start) return lastBreak;
                return i;  // a word longer than the line breaks where it overflows
            }
            width += advance[i - base];
        }
        return end;
    }

    // Places the characters [start, contentEnd) of a line whose characters run to `lineEnd`.
    double placeLine(const std::vector<Item>& items, const std::vector<uint32_t>& headItem, const CharFormat& para,
                     size_t start, size_t lineEnd, size_t contentEnd, const std::vector<double>& advance, size_t base,
                     double x0, double right, double top, bool lastOfParagraph) {
        // Items are in logical order and cover the paragraph: the line's are one stretch of them.
        const auto first =
            std::partition_point(items.begin(), items.end(), [&](const Item& item) { return item.end <= start; });
        auto last = first;
        while (last != items.end() && last->begin < contentEnd) ++last;

        // Vertical metrics: the largest of the line's items, or of the paragraph format.
        Metrics m{0, 0};
        bool any = false;
        for (auto it = first; it != last; ++it) {
            const Item& item = *it;
            Metrics im = metricsOf(item.face, item.format->size);
            m.ascent = std::max(m.ascent, im.ascent);
            m.descent = std::max(m.descent, im.descent);
            any = true;
        }
        if (!any) m = metricsOf(faceFor(para), para.size);

        // Trailing spaces take no width for alignment.
        size_t visibleEnd = contentEnd;
        while (visibleEnd > start && isSpace(in_.text[visibleEnd - 1])) --visibleEnd;
        double width = 0;
        int spaces = 0;
        for (size_t i = start; i < visibleEnd; ++i) {
            width += advance[i - base];
            if (isSpace(in_.text[i])) ++spaces;
        }
        double x = x0;
        double spaceExtra = 0;
        const double avail = right - x0;
        switch (para.align) {
            case Align::Left:
                break;
            case Align::Center:
                x += std::max(0.0, (avail - width) / 2);
                break;
            case Align::Right:
                x += std::max(0.0, avail - width);
                break;
            case Align::Justify:
                if (!lastOfParagraph && spaces > 0 && in_.wordWrap && avail > width)
                    spaceExtra = (avail - width) / spaces;
                break;
        }
        if (spaceExtra == 0 && para.align != Align::Left) x = std::round(x);

        const double baseline = top + m.ascent;
        LineInfo line{start,    lineEnd,   contentEnd,  x, top, width + spaceExtra * spaces,
                      m.ascent, m.descent, para.leading};

        // Items of this line in visual order: from the highest level down to 1, every stretch
        // at that level or higher reversed.
        std::vector<const Item*> order;
        int highest = 0;
        for (auto it = first; it != last; ++it) order.push_back(&*it), highest = std::max(highest, it->level);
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

        double pen = x;
        for (const Item* item : order) {
            const CharFormat& f = *item->format;
            double runStart = pen;
            const uint32_t itemIndex = uint32_t(item - items.data());
            const auto [from, to] = glyphsWithin(*item, start, contentEnd);
            for (size_t gi = from; gi < to; ++gi) {
                const ShapedGlyph& g = item->glyphs[gi];
                if (g.cluster < start || g.cluster >= contentEnd) continue;
                const bool head = gi == 0 || item->glyphs[gi - 1].cluster != g.cluster;
                if (head) {
                    // The cluster's box: its whole logical advance.
                    double w = advance[g.cluster - base] + (isSpace(in_.text[g.cluster]) ? spaceExtra : 0);
                    out_.places[g.cluster] = {pen, w};
                    // Further characters of the cluster (combining marks) share its right edge.
                    size_t c = g.cluster + 1;
                    while (c < contentEnd && advance[c - base] == 0 && !isSpace(in_.text[c]) &&
                           headItem[c - base] != itemIndex) {
                        out_.places[c] = {pen + w, 0};
                        ++c;
                    }
                }
                if (!isSpace(in_.text[g.cluster]) && g.glyph != 0)
                    out_.glyphs.push(item->face, f.size, f.color,
                                     {pen + g.offsetX, baseline - g.offsetY, g.glyph, g.cluster});
                if (in_.text[g.cluster] == U'\t') {  // its advance reaches the tab stop
                    pen += advance[g.cluster - base] + spaceExtra;
                    continue;
                }
                pen += g.advance;
                const bool lastOfCluster = gi + 1 >= item->glyphs.size() || item->glyphs[gi + 1].cluster != g.cluster;
                if (lastOfCluster) {
                    if (f.letterSpacing != 0 && (g.advance != 0 || isSpace(in_.text[g.cluster])))
                        pen += f.letterSpacing;
                    if (isSpace(in_.text[g.cluster])) pen += spaceExtra;
                }
            }
            if (f.underline && pen > runStart) {
                const FaceMetrics fm = item->face ? item->face.face->metrics() : FaceMetrics{};
                out_.underlines.push_back({runStart, pen, baseline + fm.underlinePosition * f.size,
                                           std::max(1.0, fm.underlineThickness * f.size), f.color});
            }
        }
        // Line-ending characters sit at the end of the line.
        for (size_t i = contentEnd; i < lineEnd; ++i) out_.places[i] = {pen, 0};
        out_.lines.push_back(line);
        return top + line.height();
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
