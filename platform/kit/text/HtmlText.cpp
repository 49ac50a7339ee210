/*
 * Converts between the simple htmlText markup and plain text plus format spans. parseHtml walks
 * the markup once. Text between tags is entity-decoded and tagged with the format on top of a
 * stack of open tags. Each known opening tag pushes a copy of that format with its changes, and
 * each closing tag pops back to its match. toHtml goes the other way: it writes one p or li per
 * line of a TextDocument and one font element per run of equally formatted characters, using
 * attribute names the parser reads back.
 */
#include "kit/text/HtmlText.hpp"

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "kit/text/TextFormat.hpp"
#include "runtime/text/Utf8Codec.hpp"

namespace nme::text {

namespace {

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

struct Tag {
    std::string name;  // lower case, without '/'
    bool closing = false;
    std::vector<std::pair<std::string, std::string>> attrs;  // names lower case, values decoded
    // Linear scan; with a repeated attribute the first occurrence wins.
    const std::string* attr(const char* n) const {
        for (const auto& a : attrs)
            if (a.first == n) return &a.second;
        return nullptr;
    }
};

// Decodes the entity at `s[i]` == '&'; appends it and returns the characters used, or 0.
size_t decodeEntity(std::string_view s, size_t i, std::u32string& out) {
    size_t semi = s.find(';', i);
    // An entity with no ';' after it, or longer than ten characters, is refused and stays literal
    // text.
    if (semi == std::string_view::npos || semi - i > 10) return 0;
    // Lower-cased, so "&LT;" and "&#X41;" are accepted too.
    std::string name = lower(s.substr(i + 1, semi - i - 1));
    char32_t c = 0;
    if (name == "lt") c = U'<';
    else if (name == "gt") c = U'>';
    else if (name == "amp") c = U'&';
    else if (name == "quot") c = U'"';
    else if (name == "apos") c = U'\'';
    else if (name == "nbsp") c = 0xA0;
    else if (name.size() > 1 && name[0] == '#') {
        char* endp = nullptr;
        unsigned long v =
            name[1] == 'x' ? std::strtoul(name.c_str() + 2, &endp, 16) : std::strtoul(name.c_str() + 1, &endp, 10);
        // The whole remainder must be digits; zero, values above U+10FFFF and surrogates are
        // refused. For "&#x41;" the name is "#x41", v is 0x41, and 6 characters are reported used.
        if (!endp || *endp || v == 0 || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return 0;
        c = char32_t(v);
    } else {
        return 0;
    }
    out.push_back(c);
    return semi - i + 1;
}

std::u32string decodeText(std::string_view s) {
    std::u32string out;
    std::u32string chars = toChars(s);
    // Entities are ASCII, so decode on the bytes and convert the rest.
    std::string pending;
    // Bytes outside entities pile up in pending and are converted in one go, so a multibyte UTF-8
    // sequence, which never contains '&', is never split.
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '&') {
            std::u32string ent;
            if (size_t used = decodeEntity(s, i, ent)) {
                out += toChars(pending);
                pending.clear();
                out += ent;
                // The loop's own ++i consumes the last character of the entity.
                i += used - 1;
                continue;
            }
        }
        pending.push_back(s[i]);
    }
    out += toChars(pending);
    return out;
}

// Reads a tag at s[i] == '<'; returns the characters used, or 0 when it is not a tag.
size_t readTag(std::string_view s, size_t i, Tag& tag) {
    size_t j = i + 1;
    if (j < s.size() && s[j] == '/') {
        tag.closing = true;
        ++j;
    }
    size_t nameStart = j;
    while (j < s.size() && (std::isalnum(static_cast<unsigned char>(s[j])) || s[j] == ':')) ++j;
    // A '<' not followed by a name character, as in "a < b", is not a tag and stays text.
    if (j == nameStart) return 0;
    tag.name = lower(s.substr(nameStart, j - nameStart));
    for (;;) {
        while (j < s.size() && std::isspace(static_cast<unsigned char>(s[j]))) ++j;
        // A tag cut off by the end of the input is read as text.
        if (j >= s.size()) return 0;
        if (s[j] == '>') return j - i + 1;
        // Self-closing form such as <br/>.
        if (s[j] == '/' && j + 1 < s.size() && s[j + 1] == '>') return j - i + 2;
        size_t an = j;
        while (j < s.size() && !std::isspace(static_cast<unsigned char>(s[j])) && s[j] != '=' && s[j] != '>' &&
               s[j] != '/')
            ++j;
        std::string name = lower(s.substr(an, j - an));
        // Empty when a stray '/' or '=' stands where an attribute name should be, which turns the
        // whole tag into text.
        if (name.empty()) return 0;
        while (j < s.size() && std::isspace(static_cast<unsigned char>(s[j]))) ++j;
        // An attribute without '=' keeps an empty value.
        std::string value;
        if (j < s.size() && s[j] == '=') {
            ++j;
            while (j < s.size() && std::isspace(static_cast<unsigned char>(s[j]))) ++j;
            if (j >= s.size()) return 0;
            if (s[j] == '"' || s[j] == '\'') {
                char q = s[j++];
                size_t end = s.find(q, j);
                // An unclosed quote makes the whole tag text rather than swallowing the rest of
                // the input.
                if (end == std::string_view::npos) return 0;
                // Values are entity-decoded and stored as UTF-8.
                value = toUtf8(decodeText(s.substr(j, end - j)));
                j = end + 1;
            } else {
                size_t vs = j;
                while (j < s.size() && !std::isspace(static_cast<unsigned char>(s[j])) && s[j] != '>') ++j;
                value = toUtf8(decodeText(s.substr(vs, j - vs)));
            }
        }
        tag.attrs.emplace_back(std::move(name), std::move(value));
    }
}

bool parseColor(const std::string& v, uint32_t& out) {
    std::string_view t(v);
    if (!t.empty() && t[0] == '#') t.remove_prefix(1);
    else if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) t.remove_prefix(2);
    // Accepts #RRGGBB, 0xRRGGBB or bare hex of at most six digits; "#F00" reads as 0x000F00 and is
    // not expanded. On failure `out` is untouched, so the inherited colour stays.
    if (t.empty() || t.size() > 6) return false;
    char* endp = nullptr;
    std::string digits(t);
    unsigned long c = std::strtoul(digits.c_str(), &endp, 16);
    if (*endp) return false;
    out = uint32_t(c) & 0xFFFFFF;
    return true;
}

class Parser {
public:
    // The bottom level has an empty tag name and the base format. pop never removes it, so
    // stack_.back() always exists.
    Parser(std::string_view html, const CharFormat& base) : html_(html) { stack_.push_back({"", base}); }

    // Text between tags accumulates raw in pendingText and is decoded when flushed before each tag
    // is handled, so it gets the format that was in force before that tag.
    HtmlContent run() {
        std::string pendingText;
        for (size_t i = 0; i < html_.size();) {
            if (html_[i] == '<') {
                Tag tag;
                if (size_t used = readTag(html_, i, tag)) {
                    flush(pendingText);
                    handle(tag);
                    i += used;
                    continue;
                }
            }
            // A '<' that readTag rejects is kept as ordinary text.
            pendingText.push_back(html_[i++]);
        }
        flush(pendingText);
        return std::move(out_);
    }

private:
    struct Level {
        std::string tag;
        CharFormat format;
    };

    void flush(std::string& pending) {
        if (pending.empty()) return;
        add(decodeText(pending));
        pending.clear();
    }

    // Each flush makes its own span, even when its format equals the previous span's.
    void add(std::u32string_view chars) {
        if (chars.empty()) return;
        size_t b = out_.text.size();
        out_.text.append(chars);
        out_.spans.push_back({b, out_.text.size(), stack_.back().format});
        paragraphOpen_ = true;
    }

    void newline() {
        add(U"\n");
        paragraphOpen_ = false;
    }

    void push(const std::string& name, const CharFormat& f) { stack_.push_back({name, f}); }
    void pop(const std::string& name) {
        // Searches from the top for the innermost level with that name and drops it with
        // everything above. So in "<b><i>x</b>y", y is neither bold nor italic. A closing tag with
        // no open match changes nothing, and index 0 is never examined.
        for (size_t i = stack_.size(); i-- > 1;)
            if (stack_[i].tag == name) {
                stack_.resize(i);
                return;
            }
    }

    void handle(const Tag& tag) {
        const std::string& n = tag.name;
        if (tag.closing) {
            if (n == "p" || n == "li") {
                pop(n);
                // The line break is deferred to the next p or li, so "<p>a</p><p>b</p>" yields a,
                // a newline, then b, with no trailing newline.
                pendingBreak_ = true;
            } else {
                pop(n);
            }
            return;
        }
        // A break takes the current format and pushes nothing, so it needs no closing tag.
        if (n == "br" || n == "sbr") {
            newline();
            return;
        }
        // A paragraph after a closed one starts on a new line.
        if (pendingBreak_ && (n == "p" || n == "li")) {
            newline();
        }
        if (n == "p" || n == "li") pendingBreak_ = false;
        // Starts from the enclosing format so nested tags accumulate; bold inside a font keeps the
        // font's face and size.
        CharFormat f = stack_.back().format;
        if (n == "b") f.bold = true;
        else if (n == "i") f.italic = true;
        else if (n == "u") f.underline = true;
        else if (n == "p" || n == "li") {
            if (auto* a = tag.attr("align")) TextFormat::parseAlign(rt::String(*a), f.align);
            if (n == "li") f.bullet = true;
        } else if (n == "font") {
            if (auto* a = tag.attr("face"); a && !a->empty()) f.font = *a;
            if (auto* a = tag.attr("size"); a && !a->empty()) {
                double v = std::atof(a->c_str());
                // A signed size is relative: with a current size of 12, "+2" gives 14 and "-2"
                // gives 10. A result of zero or below is ignored.
                if ((*a)[0] == '+' || (*a)[0] == '-') v += f.size;
                if (v > 0) f.size = v;
            }
            if (auto* a = tag.attr("color")) parseColor(*a, f.color);
            if (auto* a = tag.attr("letterspacing")) f.letterSpacing = std::atof(a->c_str());
            if (auto* a = tag.attr("kerning")) f.kerning = std::atoi(a->c_str()) != 0;
        } else if (n == "a") {
            if (auto* a = tag.attr("href")) f.url = *a;
            if (auto* a = tag.attr("target")) f.target = *a;
        } else if (n == "textformat") {
            if (auto* a = tag.attr("leftmargin")) f.leftMargin = std::atof(a->c_str());
            if (auto* a = tag.attr("rightmargin")) f.rightMargin = std::atof(a->c_str());
            if (auto* a = tag.attr("indent")) f.indent = std::atof(a->c_str());
            if (auto* a = tag.attr("blockindent")) f.blockIndent = std::atof(a->c_str());
            if (auto* a = tag.attr("leading")) f.leading = std::atof(a->c_str());
        } else {
            // Unknown tags are not pushed, so their closing tags find no match in pop.
            return;  // unknown tags change nothing
        }
        push(n, f);
    }

    std::string_view html_;
    std::vector<Level> stack_;
    HtmlContent out_;
    bool paragraphOpen_ = false;
    bool pendingBreak_ = false;
};

// Single quotes are written as they are, since toHtml encloses attribute values in double quotes.
void escapeInto(std::string& out, std::u32string_view chars) {
    for (char32_t c : chars) {
        switch (c) {
            case U'<':
                out += "&lt;";
                break;
            case U'>':
                out += "&gt;";
                break;
            case U'&':
                out += "&amp;";
                break;
            case U'"':
                out += "&quot;";
                break;
            case 0xA0:
                out += "&nbsp;";
                break;
            default:
                rt::utf8::append(out, uint32_t(c));
        }
    }
}

std::string attrText(std::string_view v) {
    std::string out;
    escapeInto(out, toChars(v));
    return out;
}

// %.15g prints 12 as "12" and 0.1 as "0.1", with no trailing zeros or binary noise.
std::string number(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.15g", v);
    return buf;
}

}  // namespace

HtmlContent parseHtml(std::string_view html, const CharFormat& base) { return Parser(html, base).run(); }

std::string toHtml(const TextDocument& doc, const CharFormat& fallback) {
    std::string out;
    const std::u32string& text = doc.text();
    size_t p = 0;
    // A do-while, so empty text still produces one empty paragraph. A "\r\n" pair counts as one
    // break, and a final line break adds no empty paragraph. For "a" followed by a newline, e is
    // 1, p becomes 2 and the loop ends.
    do {
        size_t e = p;
        while (e < text.size() && text[e] != U'\n' && text[e] != U'\r') ++e;
        // The paragraph's alignment, bullet and block settings are taken from the format of its
        // first character.
        const CharFormat& para = doc.formatAt(p, fallback);
        const bool blockFormat = para.leftMargin != 0 || para.rightMargin != 0 || para.indent != 0 ||
                                 para.blockIndent != 0 || para.leading != 0;
        // Written only when some block setting is non-zero, wrapping the p or li.
        if (blockFormat)
            out += "<textformat leftmargin=\"" + number(para.leftMargin) + "\" rightmargin=\"" +
                   number(para.rightMargin) + "\" indent=\"" + number(para.indent) + "\" blockindent=\"" +
                   number(para.blockIndent) + "\" leading=\"" + number(para.leading) + "\">";
        out += para.bullet ? "<li" : "<p";
        out += " align=\"";
        out += TextFormat::alignName(para.align);
        out += "\">";
        for (size_t i = p; i < e;) {
            const CharFormat& f = doc.formatAt(i, fallback);
            size_t j = i + 1;
            while (j < e && doc.formatAt(j, fallback) == f) ++j;
            char color[16];
            // The top byte is masked off before printing as #RRGGBB.
            std::snprintf(color, sizeof color, "#%06X", unsigned(f.color & 0xFFFFFF));
            out += "<font face=\"" + attrText(f.font) + "\" size=\"" + number(f.size) + "\" color=\"" + color + "\"";
            // Written in mixed case; it still reads back because readTag lower-cases attribute
            // names.
            if (f.letterSpacing != 0) out += " letterSpacing=\"" + number(f.letterSpacing) + "\"";
            out += ">";
            if (!f.url.empty()) {
                out += "<a href=\"" + attrText(f.url) + "\"";
                if (!f.target.empty()) out += " target=\"" + attrText(f.target) + "\"";
                out += ">";
            }
            // Elements open in the order font, a, b, i, u and close in reverse, keeping them
            // properly nested.
            if (f.bold) out += "<b>";
            if (f.italic) out += "<i>";
            if (f.underline) out += "<u>";
            escapeInto(out, std::u32string_view(text).substr(i, j - i));
            if (f.underline) out += "</u>";
            if (f.italic) out += "</i>";
            if (f.bold) out += "</b>";
            if (!f.url.empty()) out += "</a>";
            out += "</font>";
            i = j;
        }
        out += para.bullet ? "</li>" : "</p>";
        if (blockFormat) out += "</textformat>";
        p = e < text.size() ? e + 1 : e;
        // Skips the '\n' of a "\r\n" pair so it does not start an empty paragraph.
        if (e < text.size() && text[e] == U'\r' && p < text.size() && text[p] == U'\n') ++p;
    } while (p < text.size());
    return out;
}

}  // namespace nme::text
