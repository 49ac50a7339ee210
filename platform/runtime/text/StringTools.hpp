#pragma once
// Text helpers on byte strings (`StringTools`). A null text gives null back wherever the
// operation returns a text, and false or -1 wherever it asks a question.
#include "runtime/core/Dynamic.hpp"

namespace rt {

class StringTools : public Object {
    RT_CLASS(StringTools)
public:
    // Space: the bytes 9 to 13 and 32.
    static bool isSpace(const String& s, int pos);
    static String ltrim(const String& s);
    static String rtrim(const String& s);
    static String trim(const String& s);
    static bool startsWith(const String& s, const String& start);
    static bool endsWith(const String& s, const String& end);
    // Every occurrence of `sub` replaced by `by`; an empty `sub` puts `by` between characters.
    static String replace(const String& s, const String& sub, const String& by);
    // Pads with `c` until the text is at least `length` bytes; an empty `c` leaves it as is.
    static String lpad(const String& s, const String& c, int length);
    static String rpad(const String& s, const String& c, int length);
    // Upper-case hexadecimal of the 32-bit value, at least `digits` long.
    static String hex(int value, const Dynamic& digits);
    // Every byte but A-Z a-z 0-9 ! ' ( ) * - . _ as "%XX".
    static String urlEncode(const String& s);
    // "+" to a blank and "%XX" to its byte; a "%" without two hexadecimal digits stays.
    static String urlDecode(const String& s);
    static String htmlEscape(const String& s, bool quotes);
    static String htmlUnescape(const String& s);
    static String quoteUnixArg(const String& arg);
    static String quoteWinArg(const String& arg, bool escapeMetaCharacters);
    // The byte at `index`, 0 past the end; `isEof` tells that 0 apart.
    static int fastCodeAt(const String& s, int index);
    static bool isEof(int code) { return code == 0; }
};

}  // namespace rt
