#pragma once
// UTF-8 text by characters (`Utf8`): a buffer that collects characters, and statics that
// count, index and cut by characters. Bytes that are not well-formed UTF-8 never fail: each one
// counts as one character with the code U+FFFD.
#include "runtime/core/Dynamic.hpp"

namespace rt {

class Utf8 : public Object {
    RT_CLASS(Utf8)
public:
    explicit Utf8(const Dynamic& size = Dynamic());

    void addChar(int code);
    String toString() const override { return String(text_); }

    // Latin-1 to UTF-8: each byte becomes the character of that code.
    static String encode(const String& s);
    // UTF-8 to Latin-1: characters above 255 and bad bytes become "?".
    static String decode(const String& s);
    static void iter(const String& s, const Dynamic& fn);
    static int length(const String& s);
    // The code of the character at character index `index`; null when out of range.
    static Dynamic charCodeAt(const String& s, int index);
    // `length` characters from character `pos`; a negative `pos` counts from the end.
    static String sub(const String& s, int pos, int length);
    static bool validate(const String& s);
    // -1, 0 or 1 by code point order.
    static int compare(const String& a, const String& b);

private:
    std::string text_;
};

}  // namespace rt
