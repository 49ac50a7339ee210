/*
 * String helpers registered as static methods, all working on bytes, with only the empty-sub case
 * of replace stepping by UTF-8 characters. Most of them return a null input as it is. The HTML
 * helpers share one single-pass replacer, so replaced text is never scanned again.
 */
#include "runtime/text/StringTools.hpp"

#include "runtime/core/ClassBuilder.hpp"
#include "runtime/text/Utf8Codec.hpp"

namespace rt {

namespace {

// Bytes 9 to 13 (tab through carriage return) and the space.
bool spaceByte(unsigned char c) { return (c > 8 && c < 14) || c == 32; }

bool urlSafe(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '!' || c == '\'' ||
           c == '(' || c == ')' || c == '*' || c == '-' || c == '.' || c == '_';
}

// At each position the pairs are tried in order and the first match wins. Text that was put in is
// not scanned again, and unmatched bytes are copied one at a time.
String replaceAll(std::string_view s, std::initializer_list<std::pair<std::string_view, std::string_view>> pairs) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        bool replaced = false;
        for (const auto& [from, to] : pairs) {
            if (s.compare(i, from.size(), from) == 0) {
                out.append(to);
                i += from.size();
                replaced = true;
                break;
            }
        }
        if (!replaced) out.push_back(s[i++]);
    }
    return String(out);
}

// Whole copies of c are added until fill and s reach length, so a multi-byte c can overshoot:
// lpad("5", "ab", 4) gives "abab5". An empty c returns s, or the loop would never end.
String pad(const String& s, const String& c, int length, bool left) {
    if (s.isNull()) return s;
    if (c.empty() || int64_t(s.length()) >= length) return s;
    std::string fill;
    while (int64_t(fill.size() + s.length()) < length) fill.append(c.view());
    return left ? String(fill) + s : s + String(fill);
}

}  // namespace

bool StringTools::isSpace(const String& s, int pos) {
    // Positions out of range give false instead of reading outside the text.
    return pos >= 0 && size_t(pos) < s.length() && spaceByte(s[size_t(pos)]);
}

String StringTools::ltrim(const String& s) {
    size_t i = 0;
    while (i < s.length() && spaceByte(s[i])) ++i;
    // The original string is returned when there is nothing to trim.
    return i == 0 ? s : s.substr(int64_t(i));
}

String StringTools::rtrim(const String& s) {
    size_t n = s.length();
    while (n > 0 && spaceByte(s[n - 1])) --n;
    return n == s.length() ? s : s.substr(0, int64_t(n));
}

String StringTools::trim(const String& s) { return ltrim(rtrim(s)); }

bool StringTools::startsWith(const String& s, const String& start) {
    return !s.isNull() && !start.isNull() && s.view().starts_with(start.view());
}

bool StringTools::endsWith(const String& s, const String& end) {
    return !s.isNull() && !end.isNull() && s.view().ends_with(end.view());
}

String StringTools::replace(const String& s, const String& sub, const String& by) {
    if (s.isNull()) return s;
    std::string_view text = s.view(), what = sub.view(), with = by.view();
    std::string out;
    // An empty sub puts by between UTF-8 characters, so replace("abc", "", "-") gives "a-b-c".
    if (what.empty()) {
        for (size_t i = 0; i < text.size();) {
            if (i) out.append(with);
            size_t n = utf8::decodeAt(text, i).size;
            out.append(text.substr(i, n));
            i += n;
        }
        return String(out);
    }
    size_t from = 0;
    // Matches are found left to right and do not overlap: replace("aaa", "aa", "b") gives "ba".
    for (size_t at; (at = text.find(what, from)) != std::string_view::npos; from = at + what.size()) {
        out.append(text.substr(from, at - from));
        out.append(with);
    }
    out.append(text.substr(from));
    return String(out);
}

String StringTools::lpad(const String& s, const String& c, int length) { return pad(s, c, length, true); }
String StringTools::rpad(const String& s, const String& c, int length) { return pad(s, c, length, false); }

String StringTools::hex(int value, const Dynamic& digits) {
    static const char* kDigits = "0123456789ABCDEF";
    // The value is taken as 32 unsigned bits, so -1 gives "FFFFFFFF". digits only adds leading
    // zeros, at most up to 64, and never shortens: hex(255, 4) gives "00FF".
    uint32_t v = uint32_t(value);
    std::string out;
    do {
        out.insert(out.begin(), kDigits[v & 15]);
        v >>= 4;
    } while (v);
    int width = digits.isNull() ? 0 : std::min(digits.asInt(), 64);
    while (int(out.size()) < width) out.insert(out.begin(), '0');
    return String(out);
}

// Works byte by byte, so "é" becomes "%C3%A9" and a space "%20".
String StringTools::urlEncode(const String& s) {
    if (s.isNull()) return s;
    static const char* kDigits = "0123456789ABCDEF";
    std::string out;
    out.reserve(s.length());
    for (char ch : s.view()) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (urlSafe(c)) {
            out.push_back(ch);
        } else {
            out.push_back('%');
            out.push_back(kDigits[c >> 4]);
            out.push_back(kDigits[c & 15]);
        }
    }
    return String(out);
}

String StringTools::urlDecode(const String& s) {
    if (s.isNull()) return s;
    std::string_view text = s.view();
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // '+' becomes a space. A '%' that lacks two hex digits after it, as in "%zz", is kept as
        // it stands.
        if (c == '+') {
            out.push_back(' ');
        } else if (c == '%' && i + 2 < text.size() && hexDigitValue(text[i + 1]) >= 0 &&
                   hexDigitValue(text[i + 2]) >= 0) {
            out.push_back(char(hexDigitValue(text[i + 1]) * 16 + hexDigitValue(text[i + 2])));
            i += 2;
        } else {
            out.push_back(c);
        }
    }
    return String(out);
}

String StringTools::htmlEscape(const String& s, bool quotes) {
    if (s.isNull()) return s;
    if (quotes)
        return replaceAll(s.view(), {{"&", "&amp;"}, {"<", "&lt;"}, {">", "&gt;"}, {"\"", "&quot;"}, {"'", "&#039;"}});
    return replaceAll(s.view(), {{"&", "&amp;"}, {"<", "&lt;"}, {">", "&gt;"}});
}

String StringTools::htmlUnescape(const String& s) {
    if (s.isNull()) return s;
    // Single pass: "&amp;lt;" becomes "&lt;", not "<".
    return replaceAll(s.view(), {{"&gt;", ">"}, {"&lt;", "<"}, {"&quot;", "\""}, {"&#039;", "'"}, {"&amp;", "&"}});
}

String StringTools::quoteUnixArg(const String& arg) {
    if (arg.isNull()) return arg;
    // An empty argument still needs quotes, or the shell would not see it at all.
    if (arg.empty()) return String("''");
    bool safe = true;
    for (char c : arg.view()) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  std::string_view("_@%+=:,./-").find(c) != std::string_view::npos;
        if (!ok) {
            safe = false;
            break;
        }
    }
    if (safe) return arg;
    // Each quote closes the single quotes, adds a double-quoted quote and reopens them: it's
    // becomes 'it'"'"'s'.
    return String("'") + replace(arg, String("'"), String("'\"'\"'")) + "'";
}

// Quoting that the usual Windows command-line splitter reads back as the one argument; with
// `escapeMetaCharacters`, cmd.exe's special characters get a caret.
String StringTools::quoteWinArg(const String& arg, bool escapeMetaCharacters) {
    if (arg.isNull()) return arg;
    std::string_view a = arg.view();
    std::string out;
    // The argument is quoted only when empty or when it holds a blank, tab or quote.
    if (!a.empty() && a.find_first_of(" \t\"") == std::string_view::npos) {
        out = std::string(a);
    } else {
        out.push_back('"');
        size_t backslashes = 0;
        // Backslashes matter only before a quote: a run of n becomes 2n+1 before an inner quote
        // and 2n before the closing one, and stays n elsewhere. "my dir\" becomes "my dir\\" in
        // quotes.
        for (char c : a) {
            if (c == '\\') {
                ++backslashes;
                continue;
            }
            if (c == '"') out.append(backslashes * 2 + 1, '\\');
            else out.append(backslashes, '\\');
            backslashes = 0;
            out.push_back(c);
        }
        out.append(backslashes * 2, '\\');
        out.push_back('"');
    }
    if (!escapeMetaCharacters) return String(out);
    std::string escaped;
    for (char c : out) {
        // The caret is also put before the quotes added above.
        if (std::string_view("()%!^\"<>&|").find(c) != std::string_view::npos) escaped.push_back('^');
        escaped.push_back(c);
    }
    return String(escaped);
}

int StringTools::fastCodeAt(const String& s, int index) {
    // An index out of range gives 0 instead of reading outside the text.
    return index >= 0 && size_t(index) < s.length() ? s[size_t(index)] : 0;
}

RT_REGISTER(StringTools, "StringTools", [](ClassBuilder<StringTools>& b) {
    b.staticMethod<&StringTools::trim>("trim(s)")
        .staticMethod<&StringTools::ltrim>("ltrim(s)")
        .staticMethod<&StringTools::rtrim>("rtrim(s)")
        .staticMethod<&StringTools::startsWith>("startsWith(s, start)")
        .staticMethod<&StringTools::endsWith>("endsWith(s, end)")
        .staticMethod<&StringTools::replace>("replace(s, sub, by)")
        .staticMethod<&StringTools::lpad>("lpad(s, c, length)")
        .staticMethod<&StringTools::rpad>("rpad(s, c, length)")
        .staticMethod<&StringTools::isSpace>("isSpace(s, pos)")
        .staticMethod<&StringTools::hex>("hex(value, digits)")
        .staticMethod<&StringTools::urlEncode>("urlEncode(s)")
        .staticMethod<&StringTools::urlDecode>("urlDecode(s)")
        .staticMethod<&StringTools::htmlEscape>("htmlEscape(s, quotes)")
        .staticMethod<&StringTools::htmlUnescape>("htmlUnescape(s)")
        .staticMethod<&StringTools::quoteUnixArg>("quoteUnixArg(arg)")
        .staticMethod<&StringTools::quoteWinArg>("quoteWinArg(arg, escapeMetaCharacters)")
        .staticMethod<&StringTools::fastCodeAt>("fastCodeAt(s, index)")
        .staticMethod<&StringTools::isEof>("isEof(code)");
});

}  // namespace rt
