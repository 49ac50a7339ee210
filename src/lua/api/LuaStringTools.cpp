/*
 * Builds the Str table: string functions over the host's byte strings, each taking the text as its
 * first argument. Most entries forward to rt::String methods. substr, split, fromCharCode,
 * parseInt, parseFloat, the case changes and join are done here, with their own rules for negative
 * positions, empty delimiters and nil input. Lengths and indices count bytes, not characters,
 * except in split with an empty delimiter, which cuts at UTF-8 lead bytes. The table reads no
 * session and is registered as a shared table.
 */
#include "lua/api/LuaStringTools.hpp"

#include <cmath>
#include <cstdint>

#include "app/URLParser.hpp"
#include "lua/api/ApiRegistration.hpp"
#include "lua/api/Declaration.hpp"
#include "runtime/core/Std.hpp"

namespace kestrin::lua {

namespace {

// Negative pos and len both count back from the end. With "hello": pos -2 and nil len give pos 3
// and len 5, clipped to 2, so "lo". pos 0 and len -1 give len 4, so "hell". pos 1 and len -1 also
// give len 4, but 1 + 4 reaches the end, so "".
rt::String substr(const rt::String& s, int64_t pos, const rt::Dynamic& lenArg) {
    const int64_t n = int64_t(s.length());
    int64_t len = lenArg.isNull() ? n : lenArg.asInt64();
    // A pos further back than the start clamps to 0.
    if (pos < 0) pos = std::max<int64_t>(0, pos + n);
    if (len < 0) {
        len += n;
        if (pos + len >= n) return rt::String("");
    }
    if (len <= 0 || pos >= n) return rt::String("");
    return rt::String(s.data() + pos, size_t(std::min(len, n - pos)));
}

rt::Ref<rt::Array> split(const rt::String& s, const rt::String& delimiter) {
    auto out = rt::make<rt::Array>();
    if (!delimiter.empty()) {
        for (const rt::String& piece : s.split(delimiter)) out->push(piece);
        return out;
    }
    // One piece per UTF-8 character, by its lead byte.
    const size_t n = s.length();
    for (size_t i = 0; i < n;) {
        const unsigned char lead = s[i];
        // A lead byte below 0x80 is one byte, below 0xE0 two, below 0xF0 three, else four; a stray
        // continuation byte counts as a two-byte lead.
        const size_t size = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        // A sequence cut short by the end of the text comes out as its remaining bytes in a last
        // piece.
        const size_t take = std::min(size, n - i);
        out->push(rt::String(s.data() + i, take));
        i += take;
    }
    return out;
}

rt::Dynamic fromCharCode(int code) {
    // Codes from -256 to -1 wrap to the byte 256 higher, so -1 gives byte 255; anything outside
    // -256..255 gives nil.
    if (code < -256 || code > 255) return rt::Dynamic();
    const char byte = char(code < 0 ? code + 256 : code);
    return rt::String(&byte, 1);
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

rt::Dynamic parseInt(const rt::String& s) {
    if (s.isNull()) return rt::Dynamic();
    const std::string_view t = s.view();
    // A hex literal must start the text, with no blanks or sign before it. "0x1F" gives 31, "0x"
    // alone gives 0, and reading stops at the first byte that is not a hex digit.
    if (t.size() >= 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
        uint32_t value = 0;  // unsigned: overflow drops the high bits
        for (size_t i = 2; i < t.size() && hexValue(t[i]) >= 0; ++i) value = value * 16 + uint32_t(hexValue(t[i]));
        // The 32 bits come back as an int, so "0xFFFFFFFF" gives -1.
        return int(value);
    }
    // Decimal from the start: blanks, a sign, digits up to the first other byte, so " 0x5"
    // reads its 0. The runtime's own parseInt reads hex there too, which scripts do not get.
    size_t i = 0;
    while (i < t.size() && (t[i] == ' ' || (t[i] >= '\t' && t[i] <= '\r'))) ++i;
    const bool negative = i < t.size() && t[i] == '-';
    if (i < t.size() && (t[i] == '-' || t[i] == '+')) ++i;
    const size_t digits = i;
    uint32_t value = 0;
    for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) value = value * 10 + uint32_t(t[i] - '0');
    // No digit after the optional sign, as in "", "   " or "-", gives nil; " -12px" gives -12.
    if (i == digits) return rt::Dynamic();
    // The sign is applied in unsigned arithmetic before the value becomes an int.
    return int(negative ? 0u - value : value);
}

rt::Dynamic parseFloat(const rt::String& s) {
    const double value = rt::Std::parseFloat(s);
    // Text the runtime reads as NaN becomes nil.
    return std::isnan(value) ? rt::Dynamic() : rt::Dynamic(value);
}

rt::String asciiCase(const rt::String& s, bool upper) {
    // Only ASCII letters change case; bytes of other UTF-8 characters pass through unchanged. A
    // nil string gives "".
    if (s.isNull()) return rt::String("");
    std::string text(s.view());
    for (char& c : text) {
        if (upper && c >= 'a' && c <= 'z') c = char(c - 32);
        if (!upper && c >= 'A' && c <= 'Z') c = char(c + 32);
    }
    return rt::String(text);
}

rt::String join(const rt::Ref<rt::Array>& items, const rt::String& delimiter) {
    // A nil array joins to ""; each item goes through rt::toString, so items that are not strings
    // are printed too.
    if (!items) return rt::String("");
    rt::StringBuilder out;
    for (size_t i = 0; i < items->length(); ++i) {
        if (i > 0) out.add(delimiter);
        out.add(rt::toString(items->items()[i]));
    }
    return out.build();
}

}  // namespace

rt::Ref<rt::Anon> LuaStringTools::getDeclaration() {
    using api::Params;
    auto t = api::record();
    t->set("_", api::classObject("StringTools"));
    t->set("length", api::function(1, "(s: String): Int",
                                   [](const Params& p) { return rt::Dynamic(int64_t(p.text(0).length())); }));
    t->set("charAt", api::function(2, "(s: String, index: Int): String",
                                   [](const Params& p) { return rt::Dynamic(p.text(0).charAt(p.integer64(1))); }));
    t->set("charCodeAt", api::function(2, "(s: String, index: Int): Int", [](const Params& p) {
               const int code = p.text(0).charCodeAt(p.integer64(1));
               // A negative code from charCodeAt becomes nil.
               return code < 0 ? rt::Dynamic() : rt::Dynamic(code);
           }));
    t->set("indexOf", api::function(3, "(s: String, value: String, startIndex: Int = nil): Int", [](const Params& p) {
               const rt::String s = p.text(0);
               // A nil text finds nothing and gives -1; a nil search value is read as "", and
               // startIndex defaults to 0.
               if (s.isNull()) return rt::Dynamic(-1);
               return rt::Dynamic(s.indexOf(p.text(1, ""), p.integer64(2, 0)));
           }));
    t->set("lastIndexOf",
           api::function(3, "(s: String, value: String, startIndex: Int = nil): Int", [](const Params& p) {
               const rt::String s = p.text(0);
               if (s.isNull()) return rt::Dynamic(-1);
               // With no startIndex the search starts from the end of the text.
               return rt::Dynamic(s.lastIndexOf(p.text(1, ""), p.integer64(2, int64_t(s.length()))));
           }));
    t->set("substr", api::function(3, "(s: String, pos: Int, len: Int = nil): String", [](const Params& p) {
               return rt::Dynamic(substr(p.text(0), p.integer64(1), p.value(2)));
           }));
    t->set("substring",
           api::function(3, "(s: String, startIndex: Int, endIndex: Int = nil): String", [](const Params& p) {
               const rt::String s = p.text(0);
               // With no endIndex the substring runs to the end of the text.
               return rt::Dynamic(s.substring(p.integer64(1), p.integer64(2, int64_t(s.length()))));
           }));
    t->set("split", api::function(2, "(s: String, delimiter: String): Array",
                                  [](const Params& p) { return rt::Dynamic(split(p.text(0), p.text(1))); }));
    t->set("toLowerCase", api::function(1, "(s: String): String",
                                        [](const Params& p) { return rt::Dynamic(asciiCase(p.text(0), false)); }));
    t->set("toUpperCase", api::function(1, "(s: String): String",
                                        [](const Params& p) { return rt::Dynamic(asciiCase(p.text(0), true)); }));
    t->set("fromCharCode",
           api::function(1, "(code: Int): String", [](const Params& p) { return fromCharCode(p.integer(0)); }));
    t->set("parseInt", api::function(1, "(s: String): Int", [](const Params& p) { return parseInt(p.text(0)); }));
    t->set("parseFloat", api::function(1, "(s: String): Float", [](const Params& p) { return parseFloat(p.text(0)); }));
    t->set("string", api::function(1, "(value: Dynamic): String",
                                   [](const Params& p) { return rt::Dynamic(rt::Std::string(p.value(0))); }));
    t->set("parseUrl", api::function(1, "(url: String): Object",
                                     [](const Params& p) { return rt::Dynamic(URLParser::parse(p.text(0))); }));
    t->set("join", api::function(2, "(items: Array, separator: String = \"\"): String",
                                 [](const Params& p) { return rt::Dynamic(join(p.texts(0), p.text(1, ""))); }));
    return t;
}

KESTRIN_SHARED_API_TABLE("Str", [] { return rt::Dynamic(LuaStringTools::getDeclaration()); });

}  // namespace kestrin::lua
