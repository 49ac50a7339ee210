/*
 * Implements StringBuf's appends onto one std::string and registers them. Lengths and positions
 * are in bytes, so a character added with addChar can add up to several bytes to length.
 */
#include "runtime/text/StringBuf.hpp"

#include "runtime/core/ClassBuilder.hpp"
#include "runtime/text/Utf8Codec.hpp"

namespace rt {

void StringBuf::add(const Dynamic& value) {
    // Text values are appended as raw bytes, and every other value as its text form.
    if (value.isString()) text_.append(value.rawString().view());
    else text_.append(rt::toString(value).view());
}

void StringBuf::addChar(int code) { utf8::append(text_, uint32_t(code)); }

void StringBuf::addSub(const String& text, int pos, const Dynamic& length) {
    // A null length passes INT64_MAX, so everything from pos to the end is appended.
    text_.append(text.substr(pos, length.isNull() ? INT64_MAX : length.asInt64()).view());
}

RT_REGISTER(StringBuf, "StringBuf", [](ClassBuilder<StringBuf>& b) {
    b.constructor<>()
        .threadUse(ThreadUse::FirstUser)
        .property<&StringBuf::get_length>("length")
        .method<&StringBuf::add>("add")
        .method<&StringBuf::addChar>("addChar(code)")
        .method<&StringBuf::addSub>("addSub(text, pos, length)")
        .method("toString", 0, [](StringBuf& self, Args) -> Dynamic { return self.toString(); });
});

}  // namespace rt
