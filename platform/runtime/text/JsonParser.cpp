// The JSON reader: a single pass over the bytes; plain strings are cut out without copying
// through a buffer, and numbers without a fraction or exponent are read as integers.
#include <charconv>
#include <cstdlib>
#include <string>
#include <unordered_map>

#include "runtime/core/Containers.hpp"
#include "runtime/core/Error.hpp"
#include "runtime/text/Json.hpp"
#include "runtime/text/Utf8Codec.hpp"

namespace rt {

namespace {

// Reads with one cursor, p_, that only moves forward from begin_ to end_. value() chooses what to
// read from the byte under the cursor. object() and array() call value() again and pass down the
// depth.
class JsonParser {
public:
    // The text must outlive the parser, because strings are cut from it and names_ keys point into
    // it.
    explicit JsonParser(std::string_view text)
        : begin_(text.data()), p_(text.data()), end_(text.data() + text.size()) {}

    Dynamic run() {
        skipBlanks();
        Dynamic v = value(0);
        skipBlanks();
        if (p_ != end_) fail("unexpected " + describe() + " after the value");
        return v;
    }

private:
    // Where a reader of the text finds it: line and column from 1, the column in bytes.
    [[noreturn]] void fail(const std::string& what) const {
        size_t line = 1;
        const char* lineStart = begin_;
        for (const char* c = begin_; c < p_; ++c)
            if (*c == '\n') {
                ++line;
                lineStart = c + 1;
            }
        throwError(String("Invalid JSON: " + what + " at line " + std::to_string(line) + ", column " +
                          std::to_string(p_ - lineStart + 1)));
    }

    // Printable ASCII is shown quoted and any other byte by its number, so the message stays
    // readable text.
    std::string describe() const {
        if (p_ >= end_) return "end of text";
        unsigned char c = static_cast<unsigned char>(*p_);
        if (c >= 0x20 && c < 0x7F) return std::string("'") + char(c) + "'";
        return "byte " + std::to_string(c);
    }

    // Only these four bytes count as blanks, so a form feed or vertical tab between tokens is an
    // error.
    void skipBlanks() {
        while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
    }

    // depth counts the containers that are open and rises only when one is entered, so scalars
    // never add to it. After t, f or n, the whole word must follow.
    Dynamic value(int depth) {
        if (p_ >= end_) fail("unexpected end of text");
        switch (*p_) {
            case '{':
                return object(depth + 1);
            case '[':
                return array(depth + 1);
            case '"':
                return Dynamic(string());
            case 't':
                return literal("true", Dynamic(true));
            case 'f':
                return literal("false", Dynamic(false));
            case 'n':
                return literal("null", Dynamic());
            default:
                if (*p_ == '-' || (*p_ >= '0' && *p_ <= '9')) return number();
                fail("unexpected " + describe());
        }
    }

    // The length check comes first so that "tru" at the end of the text fails without reading past
    // end_. Anything that follows the word, as in "truex", is left for the caller to refuse.
    Dynamic literal(std::string_view word, Dynamic v) {
        if (size_t(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word)
            fail("unexpected " + describe());
        p_ += word.size();
        return v;
    }

    // The depth is checked before the opening bracket is consumed, so the error position points at
    // the bracket. The outermost container has depth 1, so kMaxDepth levels are accepted.
    void enter(int depth) {
        if (depth > Json::kMaxDepth) fail("nesting deeper than " + std::to_string(Json::kMaxDepth));
        ++p_;
        skipBlanks();
    }

    // A trailing comma, as in {"a":1,}, fails because after ',' the loop again demands a '"'.
    // Fields are set in the order they appear.
    Dynamic object(int depth) {
        enter(depth);
        auto obj = make<Anon>();
        if (p_ < end_ && *p_ == '}') {
            ++p_;
            return Dynamic(obj);
        }
        for (;;) {
            if (p_ >= end_ || *p_ != '"') fail("expected a field name but found " + describe());
            String key = fieldName();
            skipBlanks();
            if (p_ >= end_ || *p_ != ':') fail("expected ':' but found " + describe());
            ++p_;
            skipBlanks();
            obj->set(key, value(depth));
            skipBlanks();
            if (closesAfterItem('}')) return Dynamic(obj);
        }
    }

    // After an item: a ',' means another follows (false), `close` ends the container (true).
    bool closesAfterItem(char close) {
        // Blanks after the comma are skipped here, so the next item or field name starts at p_.
        if (p_ < end_ && *p_ == ',') {
            ++p_;
            skipBlanks();
            return false;
        }
        if (p_ < end_ && *p_ == close) {
            ++p_;
            return true;
        }
        // Reached when the item is followed by neither separator, e.g. "[1 2]" gives "expected ','
        // or ']' but found '2'".
        fail(std::string("expected ',' or '") + close + "' but found " + describe());
    }

    // "[1,]" fails in value() with "unexpected ']'", because every comma must be followed by an
    // item.
    Dynamic array(int depth) {
        enter(depth);
        auto arr = make<Array>();
        if (p_ < end_ && *p_ == ']') {
            ++p_;
            return Dynamic(arr);
        }
        for (;;) {
            arr->items().push_back(value(depth));
            skipBlanks();
            if (closesAfterItem(']')) return Dynamic(arr);
        }
    }

    // Adds up the digits of the whole part in a uint64_t while it checks the grammar. A value
    // without '.' or an exponent that fits in int64 is returned as an integer, and every other
    // value is read again as a double. "-9223372036854775808" gives whole = INT64_MAX + 1 and so
    // INT64_MIN. "9223372036854775808" becomes a double.
    Dynamic number() {
        const char* start = p_;
        bool negative = *p_ == '-';
        if (negative) ++p_;
        if (p_ >= end_ || *p_ < '0' || *p_ > '9') fail("expected a digit but found " + describe());
        // Refuses "01" and "-01", but accepts "0" and "0.5".
        if (*p_ == '0' && p_ + 1 < end_ && p_[1] >= '0' && p_[1] <= '9') fail("leading zero in a number");
        uint64_t whole = 0;
        bool fits = true;
        while (p_ < end_ && *p_ >= '0' && *p_ <= '9') {
            unsigned d = unsigned(*p_ - '0');
            // whole*10 + d stays within UINT64_MAX exactly when whole <= (UINT64_MAX - d) / 10.
            // Once it fails, whole stays fixed but the digits are still consumed, so the number is
            // finished as a double.
            if (whole > (UINT64_MAX - d) / 10) fits = false;
            else whole = whole * 10 + d;
            ++p_;
        }
        bool integral = true;
        if (p_ < end_ && *p_ == '.') {
            integral = false;
            ++p_;
            if (p_ >= end_ || *p_ < '0' || *p_ > '9') fail("expected a digit after '.'");
            while (p_ < end_ && *p_ >= '0' && *p_ <= '9') ++p_;
        }
        if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
            integral = false;
            ++p_;
            if (p_ < end_ && (*p_ == '+' || *p_ == '-')) ++p_;
            if (p_ >= end_ || *p_ < '0' || *p_ > '9') fail("expected a digit in the exponent");
            while (p_ < end_ && *p_ >= '0' && *p_ <= '9') ++p_;
        }
        if (integral && fits && !(negative && whole == 0)) {  // "-0" keeps its sign as a float
            if (!negative && whole <= uint64_t(INT64_MAX)) return Dynamic((long long)whole);
            if (negative && whole <= uint64_t(INT64_MAX) + 1) return Dynamic((long long)(0 - whole));
        }
        double d = 0;
        // The span from start to p_ already meets the grammar. On result_out_of_range, from_chars
        // leaves d unchanged, so that case needs its own read.
        auto [ptr, ec] = std::from_chars(start, p_, d);
        if (ptr != p_ && ec != std::errc::result_out_of_range) {
            // The position is moved back so the error points at the start of the number.
            p_ = start;
            fail("malformed number");
        }
        if (ec == std::errc::result_out_of_range) {
            // Out of double range: the nearest representable value, as the usual readers give.
            d = std::strtod(std::string(start, p_).c_str(), nullptr);
        }
        return Dynamic(d);
    }

    // Field names repeat from record to record; each distinct plain name is made once.
    String fieldName() {
        // Fast path for names made only of printable ASCII with no escape. If the scan stops
        // anywhere but a closing quote, p_ has not moved yet, so string() reads the name again
        // from the opening quote, and that result is not cached.
        const char* start = p_ + 1;
        const char* q = start;
        while (q < end_ && *q != '"' && *q != '\\' && static_cast<unsigned char>(*q) >= 0x20 &&
               static_cast<unsigned char>(*q) < 0x80)
            ++q;
        if (q >= end_ || *q != '"') return string();
        std::string_view name(start, size_t(q - start));
        p_ = q + 1;
        auto it = names_.find(name);
        if (it != names_.end()) return it->second;
        // Past the cap, new names are still returned, only not stored, so memory for names stays
        // bounded on input with many distinct keys.
        if (names_.size() >= kMaxCachedNames) return String(name);
        return names_.emplace(name, String(name)).first->second;
    }

    // At the opening quote; leaves the position behind the closing one.
    String string() {
        // The first loop checks for a string that has no escape and is valid UTF-8, and makes it
        // straight from the span. At the first backslash or malformed byte it stops, and the part
        // already checked becomes the start of out. For "a\nb" (escaped), out starts as "a", then
        // the second loop adds the newline and 'b'.
        const char* start = ++p_;
        while (p_ < end_) {
            unsigned char c = static_cast<unsigned char>(*p_);
            if (c == '"') {
                String s(start, size_t(p_ - start));
                ++p_;
                return s;
            }
            if (c == '\\') break;
            if (c < 0x20) fail("control character in a string");
            if (c < 0x80) {
                ++p_;
                continue;
            }
            const utf8::Decoded d = utf8::decodeAt(text(), offset());
            if (!d.valid) break;
            p_ += d.size;
        }
        std::string out(start, size_t(p_ - start));
        while (p_ < end_) {
            unsigned char c = static_cast<unsigned char>(*p_);
            if (c == '"') {
                ++p_;
                return String(out);
            }
            if (c < 0x20) fail("control character in a string");
            if (c >= 0x80) {
                appendCharacter(out);
                continue;
            }
            if (c != '\\') {
                out.push_back(char(c));
                ++p_;
                continue;
            }
            // A backslash as the last byte leaves the loop and is reported as an unclosed string.
            if (++p_ >= end_) break;
            switch (*p_++) {
                case '"':
                    out.push_back('"');
                    break;
                case '\\':
                    out.push_back('\\');
                    break;
                case '/':
                    out.push_back('/');
                    break;
                case 'b':
                    out.push_back('\b');
                    break;
                case 'f':
                    out.push_back('\f');
                    break;
                case 'n':
                    out.push_back('\n');
                    break;
                case 'r':
                    out.push_back('\r');
                    break;
                case 't':
                    out.push_back('\t');
                    break;
                case 'u':
                    out.append(unicodeEscape());
                    break;
                default:
                    // Steps back so that describe() names the byte after the backslash and the
                    // position points at it.
                    --p_;
                    fail("invalid escape \\" + describe());
            }
        }
        // Reached from either loop when the text ends before the closing quote.
        fail("unclosed string");
    }

    // decodeAt takes the whole input and an offset, so these rebuild both from the cursor.
    std::string_view text() const { return {begin_, size_t(end_ - begin_)}; }
    size_t offset() const { return size_t(p_ - begin_); }

    // A character of the text as it stands, or U+FFFD for each byte that is not well-formed
    // UTF-8 (overlong forms and encoded surrogates included), so that strings are always valid.
    void appendCharacter(std::string& out) {
        const utf8::Decoded d = utf8::decodeAt(text(), offset());
        if (d.valid) out.append(p_, d.size);
        else utf8::append(out, utf8::kReplacement);
        // Advances by the decoded size whether or not the bytes were valid, so the loop always
        // makes progress.
        p_ += d.size;
    }

    int hex4() {
        if (end_ - p_ < 4) fail("short \\u escape");
        int v = 0;
        for (int k = 0; k < 4; ++k) {
            char c = *p_++;
            int d = c >= '0' && c <= '9'   ? c - '0'
                    : c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                           : -1;
            if (d < 0) {
                --p_;
                fail("invalid \\u escape");
            }
            v = v * 16 + d;
        }
        return v;
    }

    // A surrogate pair gives one character; a lone surrogate stands for U+FFFD, so the result is
    // always well-formed UTF-8.
    std::string unicodeEscape() {
        uint32_t code = uint32_t(hex4());
        if (code >= 0xD800 && code <= 0xDBFF && end_ - p_ >= 6 && p_[0] == '\\' && p_[1] == 'u') {
            const char* save = p_;
            p_ += 2;
            uint32_t low = uint32_t(hex4());
            if (low >= 0xDC00 && low <= 0xDFFF) code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
            else p_ = save;
        }
        std::string out;
        utf8::append(out, code);
        return out;
    }

    static constexpr size_t kMaxCachedNames = 1024;

    const char* begin_;
    const char* p_;
    const char* end_;
    // Keys are views into the parsed text, so the cache is valid only while that text is alive,
    // which is the length of one parse() call.
    std::unordered_map<std::string_view, String> names_;
};

}  // namespace

Dynamic Json::parse(const String& text) {
    // A null String is refused at once, before any view of it is taken.
    if (text.isNull()) throwError("Invalid JSON: null text");
    std::string_view view = text.view();
    // Only a mark at the very start is skipped. Error columns on the first line then count from
    // after it.
    if (view.substr(0, 3) == "\xEF\xBB\xBF") view.remove_prefix(3);
    return JsonParser(view).run();
}

}  // namespace rt
