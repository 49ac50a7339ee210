/*
 * Implements Utf8: a builder that collects characters into text_ through addChar, and static
 * helpers that walk a text one UTF-8 character at a time with utf8::decodeAt, advancing by each
 * decoded character's byte size. offsetOf turns character indices into byte offsets by walking
 * from the start, so charCodeAt and sub take time that grows with the position.
 */
#include "runtime/text/Utf8.hpp"

#include "runtime/core/ClassBuilder.hpp"
#include "runtime/text/Utf8Codec.hpp"

namespace rt {

namespace {

// Byte offset of character `index`, or the text's length when it has fewer characters.
size_t offsetOf(std::string_view s, int64_t index) {
    size_t at = 0;
    // For "héllo" with a two-byte é, index 2 gives offset 3.
    for (; index > 0 && at < s.size(); --index) at += utf8::decodeAt(s, at).size;
    return at;
}

}  // namespace

Utf8::Utf8(const Dynamic& size) {
    // A positive number only sets the initial capacity, capped at 1 << 20 bytes; any other size is
    // ignored.
    if (size.isNumber() && size.asInt() > 0) text_.reserve(size_t(std::min(size.asInt(), 1 << 20)));
}

void Utf8::addChar(int code) { utf8::append(text_, uint32_t(code)); }

String Utf8::encode(const String& s) {
    if (s.isNull()) return s;
    std::string out;
    out.reserve(s.length());
    // Each byte is passed to utf8::append as a code point from 0 to 255, so the bytes are read as
    // Latin-1.
    for (char c : s.view()) utf8::append(out, static_cast<unsigned char>(c));
    return String(out);
}

String Utf8::decode(const String& s) {
    if (s.isNull()) return s;
    std::string_view v = s.view();
    std::string out;
    out.reserve(v.size());
    for (size_t i = 0; i < v.size();) {
        utf8::Decoded d = utf8::decodeAt(v, i);
        // The reverse of encode: characters up to 255 become one byte each, while invalid
        // sequences and higher characters become '?'. The output is never longer than the input,
        // hence the reserve.
        out.push_back(d.valid && d.code < 256 ? char(d.code) : '?');
        i += d.size;
    }
    return String(out);
}

void Utf8::iter(const String& s, const Dynamic& fn) {
    std::string_view v = s.view();
    for (size_t i = 0; i < v.size();) {
        utf8::Decoded d = utf8::decodeAt(v, i);
        // Invalid sequences reach fn as well, with whatever code decodeAt reports for them.
        Dynamic code(int(d.code));
        callFunction(fn, Args(&code, 1));
        i += d.size;
    }
}

int Utf8::length(const String& s) {
    std::string_view v = s.view();
    int n = 0;
    // Counts decoding steps, so each invalid sequence that decodeAt steps over counts as one
    // character.
    for (size_t i = 0; i < v.size(); ++n) i += utf8::decodeAt(v, i).size;
    return n;
}

Dynamic Utf8::charCodeAt(const String& s, int index) {
    // A negative or too-large index gives null rather than an error.
    if (index < 0) return Dynamic();
    std::string_view v = s.view();
    size_t at = offsetOf(v, index);
    if (at >= v.size()) return Dynamic();
    return Dynamic(int(utf8::decodeAt(v, at).code));
}

String Utf8::sub(const String& s, int pos, int length) {
    if (s.isNull()) return s;
    std::string_view v = s.view();
    // A negative pos counts from the end: in a 5-character text pos -2 starts at 3, and pos -7
    // clamps to 0.
    if (pos < 0) pos = std::max(0, Utf8::length(s) + pos);
    if (length <= 0) return String("");
    size_t from = offsetOf(v, pos);
    // The end is found by walking length characters from the start and stops at the text's end, so
    // an over-long length just takes the rest.
    size_t to = from + offsetOf(v.substr(from), length);
    return String(v.substr(from, to - from));
}

bool Utf8::validate(const String& s) {
    std::string_view v = s.view();
    for (size_t i = 0; i < v.size();) {
        utf8::Decoded d = utf8::decodeAt(v, i);
        if (!d.valid) return false;
        i += d.size;
    }
    return true;
}

// Byte order of well-formed UTF-8 is code point order.
int Utf8::compare(const String& a, const String& b) {
    int c = a.view().compare(b.view());
    // The result is folded to -1, 0 or 1.
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// Registers the class with the runtime; toString is bound through a lambda.
RT_REGISTER(Utf8, "Utf8", [](ClassBuilder<Utf8>& b) {
    b.constructor<Dynamic>("size")
        .method<&Utf8::addChar>("addChar(code)")
        .method("toString", 0, [](Utf8& self, Args) -> Dynamic { return self.toString(); })
        .staticMethod<&Utf8::encode>("encode(s)")
        .staticMethod<&Utf8::decode>("decode(s)")
        .staticMethod<&Utf8::iter>("iter(s, fn)")
        .staticMethod<&Utf8::length>("length(s)")
        .staticMethod<&Utf8::charCodeAt>("charCodeAt(s, index)")
        .staticMethod<&Utf8::sub>("sub(s, pos, length)")
        .staticMethod<&Utf8::validate>("validate(s)")
        .staticMethod<&Utf8::compare>("compare(a, b)");
});

}  // namespace rt
