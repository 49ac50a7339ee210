// The runs of a text element: its characters and its tspans, each with its own format and
// position, white space collapsed as SVG draws it by default or kept under xml:space="preserve".
#include <algorithm>
#include <cmath>

#include "kit/text/FontRegistry.hpp"
#include "svg/Href.hpp"
#include "svg/TextNumbers.hpp"
#include "svg/element/Text.hpp"
#include "svg/element/UprightCharacters.hpp"

namespace kestrin::svg::element {

namespace {

const std::vector<rt::String> kSpanRead = {"fill", "fill-opacity", "stroke", "stroke-opacity", "stroke-width",
                                           "font-family", "font-size", "font-weight", "font-style", "text-decoration",
                                           "letter-spacing", "color", "text-anchor", "word-spacing", "font-stretch",
                                           // how the characters stand in vertical text
                                           "text-orientation", "glyph-orientation-vertical"};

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
    std::optional<TextRun::PathStart> pathStart;

    // The lists of `node`: their first items for the next run, the rest for its characters.
    void take(const rt::Xml& node, double fontSize) {
        auto rest = [](const std::vector<double>& all) {
            return all.size() > 1 ? std::vector<double>(all.begin() + 1, all.end()) : std::vector<double>{};
        };
        const std::vector<double> xs = numbers(node, "x", fontSize), ys = numbers(node, "y", fontSize);
        const std::vector<double> dxs = numbers(node, "dx", fontSize), dys = numbers(node, "dy", fontSize);
        if (!xs.empty()) x = xs.front(), nextX = rest(xs);
        if (!ys.empty()) y = ys.front(), nextY = rest(ys);
        if (!dxs.empty()) dx += dxs.front(), nextDx = rest(dxs);
        if (!dys.empty()) dy += dys.front(), nextDy = rest(dys);
    }
};

bool startsCharacter(char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }

// The rotate lists of a text and its spans. A list turns the characters of its element, its
// spans' included, one item each, its last item turning all the rest; a span's own list wins
// over its ancestors' for its characters, which still take their places in the ancestors' lists.
struct Rotations {
    struct Scope {
        std::vector<double> turns;
        int parent;
        size_t used = 0;  // characters of the element met so far
    };
    std::vector<Scope> scopes;
    std::vector<int> scopeOfRun;  // the innermost list each run's characters take their turn from

    int open(const rt::Xml& node, double fontSize, int parent) {
        std::vector<double> turns = numbers(node, "rotate", fontSize);
        if (turns.empty()) return parent;
        scopes.push_back({std::move(turns), parent});
        return int(scopes.size()) - 1;
    }

    // Gives each run the turns of its characters as they stand after white space is collapsed.
    void resolve(std::vector<TextRun>& runs) {
        if (scopes.empty()) return;
        for (size_t i = 0; i < runs.size(); ++i) {
            const int scope = scopeOfRun[i];
            if (scope < 0) continue;
            std::vector<double> turns;
            bool turned = false;
            for (char c : runs[i].text.str()) {
                if (!startsCharacter(c)) continue;
                const Scope& own = scopes[size_t(scope)];
                turns.push_back(own.turns[std::min(own.used, own.turns.size() - 1)]);
                turned = turned || turns.back() != 0;
                for (int s = scope; s >= 0; s = scopes[size_t(s)].parent) ++scopes[size_t(s)].used;
            }
            if (turned) runs[i].turns = std::move(turns);
        }
    }
};

// Runs with lists of positions or turned characters become one run a character (a character
// the lists leave out, unturned, stays with the one before), so each character stands where its
// list puts it and turns about its own origin.
void placeCharacters(std::vector<TextRun>& runs) {
    std::vector<TextRun> out;
    for (TextRun& run : runs) {
        const bool onPath = !run.path.isNull();
        if (run.nextX.empty() && run.nextY.empty() && run.nextDx.empty() && run.nextDy.empty() && run.turns.empty() &&
            !onPath) {
            out.push_back(std::move(run));
            continue;
        }
        const std::string text = run.text.str();
        auto at = [](const std::vector<double>& list, size_t i) {
            return i < list.size() ? std::optional<double>(list[i]) : std::nullopt;
        };
        auto turnOf = [&](size_t i) { return i < run.turns.size() ? run.turns[i] : 0.0; };
        TextRun current = run;
        current.nextX.clear(), current.nextY.clear(), current.nextDx.clear(), current.nextDy.clear();
        current.turns.clear();
        current.rotate = turnOf(0);
        std::string chars;
        size_t index = 0;  // of the character, the run's first being 0
        for (size_t i = 0; i < text.size(); ++i) {
            if (startsCharacter(text[i]) && i > 0) {
                ++index;
                auto x = at(run.nextX, index - 1), y = at(run.nextY, index - 1);
                auto dx = at(run.nextDx, index - 1), dy = at(run.nextDy, index - 1);
                const double turn = turnOf(index);
                if (x || y || dx || dy || turn != 0 || current.rotate != 0 || onPath) {
                    current.text = rt::String(chars);
                    out.push_back(current);
                    chars.clear();
                    current.pathStart.reset();
                    current.x = x, current.y = y, current.dx = dx.value_or(0), current.dy = dy.value_or(0);
                    current.rotate = turn;
                }
            }
            chars += text[i];
        }
        current.text = rt::String(chars);
        out.push_back(std::move(current));
    }
    runs = std::move(out);
}

// Each space of a run with word-spacing ends a run of its own, and the run after it moves by
// the spacing (one set at a position of its own has no room to widen).
void spaceWords(std::vector<TextRun>& runs) {
    std::vector<TextRun> out;
    double shift = 0;
    for (TextRun& run : runs) {
        const std::string text = run.text.str();
        size_t start = 0;
        do {
            size_t end = run.wordSpacing != 0 ? text.find(' ', start) : std::string::npos;
            end = end == std::string::npos ? text.size() : end + 1;
            TextRun piece = run;
            if (start > 0) {
                piece.x.reset(), piece.y.reset(), piece.pathStart.reset();
                piece.dx = piece.dy = 0;
            }
            if (!piece.x) piece.dx += shift;
            piece.text = rt::String(text.substr(start, end - start));
            shift = end > start && text[end - 1] == ' ' ? run.wordSpacing : 0;
            out.push_back(std::move(piece));
            start = end;
        } while (start < text.size());
    }
    runs = std::move(out);
}

// How the characters of an element stand in vertical text: as its text-orientation says, else as
// its glyph-orientation-vertical does (0deg upright, 90deg sideways); mixed for anything else.
TextRun::Orientation orientationOf(const rt::Ref<rt::StringMap>& s) {
    const std::string css = trimmed(styleText(s, "text-orientation")).toLowerCase().str();
    if (css == "upright") return TextRun::allUpright;
    if (css == "sideways" || css == "sideways-right") return TextRun::allSideways;
    if (css == "mixed") return TextRun::mixed;
    const std::string angle = trimmed(styleText(s, "glyph-orientation-vertical")).toLowerCase().str();
    if (angle == "0" || angle == "0deg") return TextRun::allUpright;
    if (angle == "90" || angle == "90deg") return TextRun::allSideways;
    return TextRun::mixed;
}

// In vertical text each character that stands upright becomes a run of its own, with the marks
// that join it; the characters between them stay together, set sideways.
void standUpright(std::vector<TextRun>& runs) {
    std::vector<TextRun> out;
    for (TextRun& run : runs) {
        if (run.orientation == TextRun::allSideways || run.text.empty()) {
            out.push_back(std::move(run));
            continue;
        }
        const std::string text = run.text.str();
        std::vector<std::pair<size_t, bool>> pieces;  // where each piece starts, and whether upright
        bool joins = false;  // the next character joins the one before (after a joiner)
        for (size_t at = 0; at < text.size();) {
            const Utf8Char c = utf8At(text, at);
            const bool attached = at > 0 && (joins || joinsPrevious(c.code));
            const bool upright = run.orientation == TextRun::allUpright || standsUpright(c.code);
            if (!attached && (pieces.empty() || upright || pieces.back().second)) pieces.emplace_back(at, upright);
            joins = c.code == 0x200D;
            at += c.length;
        }
        for (size_t i = 0; i < pieces.size(); ++i) {
            const size_t end = i + 1 < pieces.size() ? pieces[i + 1].first : text.size();
            TextRun piece = run;
            piece.text = rt::String(text.substr(pieces[i].first, end - pieces[i].first));
            piece.upright = pieces[i].second;
            if (i > 0) {
                piece.x.reset(), piece.y.reset(), piece.pathStart.reset();
                piece.dx = piece.dy = 0;
            }
            out.push_back(std::move(piece));
        }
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
        std::replace_if(
            out.begin(), out.end(), [](char c) { return c == '\n' || c == '\r' || c == '\t'; }, ' ');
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

// What the element whose characters are collected gives them from the elements around it.
struct Span {
    int rotationScope = -1;
    bool top = true;  // the text element itself
    double baselineShift = 0;
    rt::String path;  // the id of the textPath's path the characters are set along
    std::vector<TextDecoration> decorations;
};

// The lines an element's own text-decoration adds to those of the elements around it, in its
// fill; "none" takes none away, and an element filled with no solid colour draws them black.
std::vector<TextDecoration> decorationsOf(const rt::String& text, const FillType& fill, double alpha,
                                          std::vector<TextDecoration> around) {
    const std::string t = trimmed(text).toLowerCase().str();
    const int color = fill.kind == FillType::FillSolid ? fill.color : 0;
    const std::pair<const char*, TextDecoration::Line> lines[] = {{"underline", TextDecoration::under},
                                                                  {"overline", TextDecoration::over},
                                                                  {"line-through", TextDecoration::through}};
    for (const auto& [name, line] : lines)
        if (t.find(name) != std::string::npos && fill.kind != FillType::FillNone)
            around.push_back({line, color, alpha});
    return around;
}

// Where a textPath starts its text on its path: its startOffset, a length or a percentage.
TextRun::PathStart pathStartOf(const rt::Xml& node, double fontSize) {
    const rt::String t = trimmed(node.get("startOffset"));
    if (t.isNull() || t.empty()) return {};
    const double n = parseNumber(t);
    if (!std::isfinite(n)) return {};
    const std::string_view v = t.view();
    if (v.ends_with('%')) return {n / 100, true};
    return {v.ends_with("em") ? n * fontSize : v.ends_with("ex") ? n * fontSize / 2 : n, false};
}

void collectRuns(Text& text, AttributeReader& reader, const rt::Xml& node, const rt::Ref<rt::StringMap>& s,
                 Pending& pending, Rotations& rotations, const Span& span) {
    const bool top = span.top;
    std::vector<TextRun>& runs = text.runs;
    // The format every character run directly inside `node` is drawn with.
    double enclosing = runs.empty() ? text.font_size : runs.back().format->size.asFloat();
    double size = top ? text.font_size : spanSize(styleText(s, "font-size"), enclosing);
    auto format = rt::make<nme::TextFormat>();
    format->size = rt::Dynamic(size);
    format->letterSpacing = rt::Dynamic(reader.getFloatStyle("letter-spacing", s, text.letter_spacing));
    if (const rt::String font = Text::chooseFont(reader.getStyle("font-family", s, text.font_family)); !font.isNull())
        format->font = rt::Dynamic(font);
    const rt::String style = trimmed(reader.getStyle("font-style", s, ""));
    if (style == "italic" || style == "oblique") format->italic = rt::Dynamic(true);
    Text::chooseFace(*format, reader.getStyle("font-weight", s, ""), reader.getStyle("font-stretch", s, ""));
    FillType fill = reader.getFillStyle("fill", s, text.fill);
    if (fill.kind == FillType::FillSolid) format->color = rt::Dynamic(fill.color);
    const double anchorShare = anchorShareOf(reader.getStyle("text-anchor", s, text.text_anchor));
    double opacity = reader.getFloatStyle("opacity", s, 1);
    double alpha = (std::isfinite(opacity) ? opacity : 1) * reader.getFloatStyle("fill-opacity", s, 1) *
                   AttributeReader::colorAlpha(styleText(s, "fill"));
    alpha = std::isfinite(alpha) ? std::clamp(alpha, 0.0, 1.0) : 1;
    double wordSpacing = reader.getFloatStyle("word-spacing", s, 0);  // "normal" reads as none
    if (!std::isfinite(wordSpacing)) wordSpacing = 0;
    const std::vector<TextDecoration> decorations =
        decorationsOf(reader.getStyle("text-decoration", s, ""), fill, alpha, span.decorations);
    const TextRun::Orientation orientation = orientationOf(s);

    for (const auto& child : node.children()) {
        auto kind = child->kind();
        if (kind == rt::Xml::PCData || kind == rt::Xml::CData) {
            TextRun run;
            run.text = child->get_nodeValue();
            run.format = format;
            run.filled = fill.kind != FillType::FillNone;
            run.alpha = alpha;
            run.baselineShift = span.baselineShift;
            run.decorations = decorations;
            run.wordSpacing = wordSpacing;
            run.path = span.path;
            run.pathStart = pending.pathStart;
            run.anchorShare = anchorShare;
            run.orientation = orientation;
            run.x = pending.x, run.y = pending.y, run.dx = pending.dx, run.dy = pending.dy;
            run.nextX = std::move(pending.nextX), run.nextY = std::move(pending.nextY);
            run.nextDx = std::move(pending.nextDx), run.nextDy = std::move(pending.nextDy);
            pending = {};
            runs.push_back(run);
            rotations.scopeOfRun.push_back(span.rotationScope);
            if (top && kind == rt::Xml::CData) break;  // a CDATA section ends the content
        } else if (kind == rt::Xml::Element) {
            // A span's text-decoration is its own: the lines around it are drawn in their own paint.
            auto spanStyles =
                reader.getStyles(*child, s, kSpanRead, {"display", "opacity", "baseline-shift", "text-decoration"});
            if (trimmed(styleText(spanStyles, "display")) == "none") continue;
            const double childSize = spanSize(styleText(spanStyles, "font-size"), size);
            Span inner{rotations.open(*child, childSize, span.rotationScope), false,
                       // Shifts of spans inside spans add up.
                       span.baselineShift + baselineShiftOf(styleText(spanStyles, "baseline-shift"), childSize),
                       span.path, decorations};
            if (const std::string_view name = child->get_nodeName().view();
                name == "textPath" || name == "svg:textPath") {
                // A textPath names its path by reference; one that names none sets nothing.
                const rt::String id = trimmed(hrefOf(*child));
                if (id.isNull() || !id.view().starts_with('#') || !span.path.isNull()) continue;
                inner.path = rt::String(id.str().substr(1));
                pending = {};
                pending.pathStart = pathStartOf(*child, childSize);
            } else {
                pending.take(*child, childSize);
            }
            collectRuns(text, reader, *child, spanStyles, pending, rotations, inner);
        }
        // Comments and processing instructions hold nothing to draw.
    }
}

}  // namespace

// The lines the containers around a text ask for with text-decoration, outermost first, each in
// the fill of the container that declares it (not one that has it from its own parent).
std::vector<TextDecoration> Text::containerDecorations(AttributeReader& reader) const {
    std::vector<const DisplayElement*> declaring;
    for (const DisplayElement* e = parentDisplay(); e; e = e->parentDisplay()) {
        if (!e->styles) continue;
        const rt::String own = styleText(e->styles, "text-decoration");
        const DisplayElement* up = e->parentDisplay();
        if (!own.empty() && !(up && up->styles && styleText(up->styles, "text-decoration") == own))
            declaring.push_back(e);
    }
    std::vector<TextDecoration> lines;
    for (auto it = declaring.rbegin(); it != declaring.rend(); ++it) {
        const rt::Ref<rt::StringMap>& s = (*it)->styles;
        double alpha = reader.getFloatStyle("fill-opacity", s, 1) * AttributeReader::colorAlpha(styleText(s, "fill"));
        alpha = std::isfinite(alpha) ? std::clamp(alpha, 0.0, 1.0) : 1;
        lines = decorationsOf(styleText(s, "text-decoration"), reader.getFillStyle("fill", s, FillType::solid(0)),
                              alpha, std::move(lines));
    }
    return lines;
}

int Text::weightOf(const rt::String& weight) {
    const rt::String w = trimmed(weight).toLowerCase();
    // Relative weights go from the regular one the text starts at.
    if (w == "bold" || w == "bolder") return 700;
    if (w == "lighter") return 100;
    const double n = parseNumber(w);
    return std::isfinite(n) && n >= 1 && n <= 1000 ? int(std::lround(n)) : 400;
}

int Text::widthOf(const rt::String& stretch) {
    const rt::String t = trimmed(stretch).toLowerCase();
    static const std::pair<const char*, int> kNamed[] = {
        {"ultra-condensed", 50}, {"extra-condensed", 62}, {"condensed", 75},       {"semi-condensed", 87},
        {"semi-expanded", 112},  {"expanded", 125},       {"extra-expanded", 150}, {"ultra-expanded", 200}};
    for (const auto& [name, width] : kNamed)
        if (t == name) return width;
    if (t.view().ends_with('%')) {
        const double n = parseNumber(t);
        if (std::isfinite(n) && n >= 50 && n <= 200) return int(std::lround(n));
    }
    return 100;
}

void Text::chooseFace(nme::TextFormat& format, const rt::String& weight, const rt::String& stretch) {
    const int w = weightOf(weight), width = widthOf(stretch);
    if (w >= 600) format.bold = rt::Dynamic(true);
    // Regular and bold are the format's own; other weights and widths are faces of their own.
    if ((w == 400 || w == 700) && width == 100) return;
    const std::string font = format.font.isNull() ? std::string("_sans") : rt::toString(format.font).str();
    const bool italic = !format.italic.isNull() && format.italic.asBool();
    const std::string styled = nme::text::FontRegistry::instance().styledFamily(font, w, width, italic);
    if (!styled.empty()) format.font = rt::Dynamic(rt::String(styled));
}

void Text::readRuns(AttributeReader& reader, const rt::Xml& node, const rt::Ref<rt::StringMap>& s) {
    runs.clear();
    Pending pending;
    // The text's own position is its x and y; its shifts and the rest of its lists go to its
    // first run.
    pending.take(node, font_size);
    pending.x.reset(), pending.y.reset();
    Rotations rotations;
    Span top;
    top.decorations = containerDecorations(reader);
    top.rotationScope = rotations.open(node, font_size, -1);
    collectRuns(*this, reader, node, s, pending, rotations, top);
    if (preservesSpace(node)) preserveWhiteSpace(runs);
    else collapseWhiteSpace(runs);
    rotations.resolve(runs);
    placeCharacters(runs);
    spaceWords(runs);
    const std::string mode = trimmed(styleText(s, "writing-mode")).toLowerCase().str();
    vertical = (mode == "tb" || mode == "tb-rl" || mode == "vertical-rl" || mode == "vertical-lr") &&
               std::none_of(runs.begin(), runs.end(), [](const TextRun& r) { return !r.path.isNull(); });
    if (vertical) standUpright(runs);
}

}  // namespace kestrin::svg::element
