// The runs of a text element: its characters and its tspans, each with its own format and
// position, white space collapsed as SVG draws it by default or kept under xml:space="preserve".
#include <algorithm>
#include <cmath>

#include "svg/TextNumbers.hpp"
#include "svg/element/Text.hpp"

namespace kestrin::svg::element {

namespace {

const std::vector<rt::String> kSpanRead = {"fill", "fill-opacity", "stroke", "stroke-opacity", "stroke-width",
                                           "font-family", "font-size", "font-weight", "font-style",
                                           "text-decoration", "letter-spacing", "color", "text-anchor"};

// How far a chunk moves back, in shares of its width, for its first run's text-anchor.
double anchorShareOf(const rt::String& anchor) {
    const rt::String a = trimmed(anchor);
    return a == "end" ? 1 : a == "middle" ? 0.5 : 0;
}

// A span's font size: its own, relative ones taken of the enclosing size.
double spanSize(const rt::String& text, double enclosing) {
    rt::String t = trimmed(text);
    if (t.empty()) return enclosing;
    std::string_view v = t.view();
    double n = parseNumber(t);
    if (!std::isfinite(n)) return enclosing;
    if (v.ends_with("em")) return n * enclosing;
    if (v.ends_with("ex")) return n * enclosing / 2;
    if (v.ends_with('%')) return n * enclosing / 100;
    return n;
}

// The positions or shifts a text or span lists, em and ex of the font size; the list ends at
// its first unreadable item.
std::vector<double> numbers(const rt::Xml& node, const char* name, double fontSize) {
    std::vector<double> out;
    if (!node.exists(name)) return out;
    const std::string t = node.get(name).str();
    size_t at = 0;
    while ((at = t.find_first_not_of(" \t\r\n,", at)) != std::string::npos) {
        const size_t end = t.find_first_of(" \t\r\n,", at);
        const std::string item = t.substr(at, end - at);
        double v = parseNumber(rt::String(item));
        if (item.ends_with("em")) v *= fontSize;
        else if (item.ends_with("ex")) v *= fontSize / 2;
        if (!std::isfinite(v)) break;
        out.push_back(v);
        at = end;
    }
    return out;
}

struct Pending {
    std::optional<double> x, y;
    double dx = 0, dy = 0;
    std::vector<double> nextX, nextY, nextDx, nextDy;

    // The lists of `node`: their first items for the next run, the rest for its characters.
    void take(const rt::Xml& node, double fontSize) {
        auto rest = [](const std::vector<double>& all) { return all.size() > 1 ? std::vector<double>(all.begin() + 1, all.end()) : std::vector<double>{}; };
        const std::vector<double> xs = numbers(node, "x", fontSize), ys = numbers(node, "y", fontSize);
        const std::vector<double> dxs = numbers(node, "dx", fontSize), dys = numbers(node, "dy", fontSize);
        if (!xs.empty()) x = xs.front(), nextX = rest(xs);
        if (!ys.empty()) y = ys.front(), nextY = rest(ys);
        if (!dxs.empty()) dx += dxs.front(), nextDx = rest(dxs);
        if (!dys.empty()) dy += dys.front(), nextDy = rest(dys);
    }
};

// Runs with lists of positions become one run a character (a character the lists leave out
// stays with the one before), so each character stands where its list puts it.
void placeCharacters(std::vector<TextRun>& runs) {
    std::vector<TextRun> out;
    for (TextRun& run : runs) {
        if (run.nextX.empty() && run.nextY.empty() && run.nextDx.empty() && run.nextDy.empty()) {
            out.push_back(std::move(run));
            continue;
        }
        const std::string text = run.text.str();
        auto at = [](const std::vector<double>& list, size_t i) { return i < list.size() ? std::optional<double>(list[i]) : std::nullopt; };
        TextRun current = run;
        current.nextX.clear(), current.nextY.clear(), current.nextDx.clear(), current.nextDy.clear();
        std::string chars;
        size_t index = 0;  // of the character, the run's first being 0
        for (size_t i = 0; i < text.size(); ++i) {
            const bool starts = (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
            if (starts && i > 0) {
                ++index;
                auto x = at(run.nextX, index - 1), y = at(run.nextY, index - 1);
                auto dx = at(run.nextDx, index - 1), dy = at(run.nextDy, index - 1);
                if (x || y || dx || dy) {
                    current.text = rt::String(chars);
                    out.push_back(current);
                    chars.clear();
                    current.x = x, current.y = y, current.dx = dx.value_or(0), current.dy = dy.value_or(0);
                }
            }
            chars += text[i];
        }
        current.text = rt::String(chars);
        out.push_back(std::move(current));
    }
    runs = std::move(out);
}

void collapseWhiteSpace(std::vector<TextRun>& runs) {
    bool spaceBefore = true;  // leading white space of the whole text goes
    for (TextRun& run : runs) {
        std::string out;
        for (char c : run.text.str()) {
            if (c == '\n' || c == '\r') continue;
            if (c == '\t') c = ' ';
            if (c == ' ' && spaceBefore) continue;
            spaceBefore = c == ' ';
            out += c;
        }
        run.text = rt::String(out);
    }
    for (auto it = runs.rbegin(); it != runs.rend(); ++it) {
        std::string t = it->text.str();
        while (!t.empty() && t.back() == ' ') t.pop_back();
        bool hadText = !it->text.empty();
        it->text = rt::String(t);
        if (hadText) break;
    }
}

// xml:space="preserve" keeps every space; newlines and tabs become spaces.
void preserveWhiteSpace(std::vector<TextRun>& runs) {
    for (TextRun& run : runs) {
        std::string out = run.text.str();
        std::replace_if(out.begin(), out.end(), [](char c) { return c == '\n' || c == '\r' || c == '\t'; }, ' ');
        run.text = rt::String(out);
    }
}

// The xml:space of the element or, when it has none, of the nearest element above it that has one.
bool preservesSpace(const rt::Xml& node) {
    for (const rt::Xml* at = &node; at && at->kind() == rt::Xml::Element; at = at->get_parent().get())
        if (at->exists("xml:space")) return trimmed(at->get("xml:space")) == "preserve";
    return false;
}

// How far a span's baseline-shift raises its baseline, for its font size: "super" and "sub" by
// 0.4 and 0.2 em as the fonts in use place them, lengths as they are, percentages of the size.
double baselineShiftOf(const rt::String& text, double size) {
    const rt::String t = trimmed(text);
    if (t.empty() || t == "baseline") return 0;
    if (t == "super") return 0.4 * size;
    if (t == "sub") return -0.2 * size;
    const double n = parseNumber(t);
    if (!std::isfinite(n)) return 0;
    const std::string_view v = t.view();
    if (v.ends_with('%')) return n * size / 100;
    if (v.ends_with("em")) return n * size;
    if (v.ends_with("ex")) return n * size / 2;
    return n;
}

void collectRuns(Text& text, AttributeReader& reader, const rt::Xml& node, const rt::Ref<rt::StringMap>& s,
                 Pending& pending, bool top, double baselineShift) {
    std::vector<TextRun>& runs = text.runs;
    // The format every character run directly inside `node` is drawn with.
    double enclosing = runs.empty() ? text.font_size : runs.back().format->size.asFloat();
    double size = top ? text.font_size : spanSize(styleText(s, "font-size"), enclosing);
    auto format = rt::make<nme::TextFormat>();
    format->size = rt::Dynamic(size);
    format->letterSpacing = rt::Dynamic(reader.getFloatStyle("letter-spacing", s, text.letter_spacing));
    auto fonts = Text::parseFontFamily(reader.getStyle("font-family", s, text.font_family));
    if (!fonts.empty()) format->font = rt::Dynamic(fonts.front());
    if (Text::isBoldWeight(reader.getStyle("font-weight", s, ""))) format->bold = rt::Dynamic(true);
    const rt::String style = trimmed(reader.getStyle("font-style", s, ""));
    if (style == "italic" || style == "oblique") format->italic = rt::Dynamic(true);
    if (reader.getStyle("text-decoration", s, "").view().find("underline") != std::string_view::npos)
        format->underline = rt::Dynamic(true);
    FillType fill = reader.getFillStyle("fill", s, text.fill);
    if (fill.kind == FillType::FillSolid) format->color = rt::Dynamic(fill.color);
    const double anchorShare = anchorShareOf(reader.getStyle("text-anchor", s, text.text_anchor));
    double opacity = reader.getFloatStyle("opacity", s, 1);
    double alpha = (std::isfinite(opacity) ? opacity : 1) * reader.getFloatStyle("fill-opacity", s, 1) *
                   AttributeReader::colorAlpha(styleText(s, "fill"));

    for (const auto& child : node.children()) {
        auto kind = child->kind();
        if (kind == rt::Xml::PCData || kind == rt::Xml::CData) {
            TextRun run;
            run.text = child->get_nodeValue();
            run.format = format;
            run.filled = fill.kind != FillType::FillNone;
            run.alpha = std::isfinite(alpha) ? std::clamp(alpha, 0.0, 1.0) : 1;
            run.baselineShift = baselineShift;
            run.anchorShare = anchorShare;
            run.x = pending.x, run.y = pending.y, run.dx = pending.dx, run.dy = pending.dy;
            run.nextX = std::move(pending.nextX), run.nextY = std::move(pending.nextY);
            run.nextDx = std::move(pending.nextDx), run.nextDy = std::move(pending.nextDy);
            pending = {};
            runs.push_back(run);
            if (top && kind == rt::Xml::CData) break;  // a CDATA section ends the content
        } else if (kind == rt::Xml::Element) {
            auto spanStyles = reader.getStyles(*child, s, kSpanRead, {"display", "opacity", "baseline-shift"});
            if (trimmed(styleText(spanStyles, "display")) == "none") continue;
            const double childSize = spanSize(styleText(spanStyles, "font-size"), size);
            pending.take(*child, childSize);
            // Shifts of spans inside spans add up.
            collectRuns(text, reader, *child, spanStyles, pending, false,
                        baselineShift + baselineShiftOf(styleText(spanStyles, "baseline-shift"), childSize));
        }
        // Comments and processing instructions hold nothing to draw.
    }
}

}  // namespace

bool Text::isBoldWeight(const rt::String& weight) {
    rt::String w = trimmed(weight).toLowerCase();
    if (w == "bold" || w == "bolder") return true;
    double n = parseNumber(w);
    return std::isfinite(n) && n >= 600;
}

void Text::readRuns(AttributeReader& reader, const rt::Xml& node, const rt::Ref<rt::StringMap>& s) {
    runs.clear();
    Pending pending;
    // The text's own position is its x and y; its shifts and the rest of its lists go to its
    // first run.
    pending.take(node, font_size);
    pending.x.reset(), pending.y.reset();
    collectRuns(*this, reader, node, s, pending, true, 0);
    if (preservesSpace(node)) preserveWhiteSpace(runs);
    else collapseWhiteSpace(runs);
    placeCharacters(runs);
}

}  // namespace kestrin::svg::element
