#pragma once
// A growing text (`StringBuf`).
#include "runtime/core/Dynamic.hpp"

namespace rt {

class StringBuf : public Object {
    RT_CLASS(StringBuf)
public:
    StringBuf() = default;

    void add(const Dynamic& value);  // the value's text form
    void addChar(int code);  // one character, UTF-8 encoded
    // Bytes of `text` from `pos`, `length` of them (all the rest when null), clipped to the text.
    void addSub(const String& text, int pos, const Dynamic& length);
    int get_length() const { return int(text_.size()); }
    String toString() const override { return String(text_); }

private:
    std::string text_;
};

}  // namespace rt
