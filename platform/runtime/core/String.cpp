/*
 * Implements reference-counted String buffers and the text operations on them. A buffer either
 * comes alone from the per-thread small blocks, sized from its length, or sits inside a TextHome
 * shared by several strings, which a nonzero home offset marks; freeBuffer picks the way back from
 * that field. A null String, with no buffer, differs from an empty one, and all positions and
 * lengths count bytes, not characters.
 */
#include "runtime/core/String.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "runtime/core/SmallBlocks.hpp"

namespace rt {

// A buffer's size follows from its length alone, so it goes back to the blocks it came from.
#define RT_BUFFER_SIZE(length) (offsetof(Buf, bytes) + (length) + 1)

String::Buf* String::allocate(size_t length) {
    void* mem = blocks::take(RT_BUFFER_SIZE(length));
    if (!mem) throw std::bad_alloc();
    Buf* b = static_cast<Buf*>(mem);
    // home 0 marks a buffer of its own; the trailing NUL lets the bytes be read as a C string.
    new (&b->refs) std::atomic<int>(1);
    b->home = 0;
    b->length = length;
    b->bytes[length] = 0;
    return b;
}

String::String(const char* text) : String(text ? std::string_view(text) : std::string_view()) {
    // A null pointer yields a null String, not an empty one.
    if (!text) release();
}

String::String(const char* bytes, size_t length) : buf_(allocate(length)) {
    if (length) std::memcpy(buf_->bytes, bytes, length);
}

String::String(std::string_view text) : String(text.data(), text.size()) {}

String& String::operator=(const String& other) noexcept {
    // Read before release(), which clears buf_: `other` may be this string itself.
    Buf* const b = other.buf_;
    other.retain();
    release();
    buf_ = b;
    return *this;
}

String& String::operator=(String&& other) noexcept {
    if (this != &other) {
        release();
        buf_ = other.buf_;
        other.buf_ = nullptr;
    }
    return *this;
}

void String::freeBuffer(Buf* b) noexcept {
    if (!b->home) return blocks::give(b, RT_BUFFER_SIZE(b->length));
    // Otherwise home is the byte distance back to the TextHome, which is released.
    reinterpret_cast<TextHome*>(reinterpret_cast<char*>(b) - b->home)->release();
}

#undef RT_BUFFER_SIZE

void TextHome::release(int holders) noexcept {
    // Strings are placed only while the block is made, so when these holders are the last,
    // nobody else can hold it any more: the block goes without an atomic subtraction.
    if (holders_.load(std::memory_order_acquire) == holders ||
        holders_.fetch_sub(holders, std::memory_order_acq_rel) == holders) {
        // Either way, the call that brings the count to its end destroys the block: with 3
        // holders, release(1) only drops it to 2.
        this->~TextHome();
        ::operator delete(static_cast<void*>(this));
    }
}

bool String::operator==(const String& other) const noexcept {
    if (buf_ == other.buf_) return true;
    // Two null Strings are equal, but a null never equals a text, even an empty one.
    if (!buf_ || !other.buf_) return false;
    return view() == other.view();
}

String String::operator+(const String& other) const { return *this + other.view(); }

String String::operator+(std::string_view other) const {
    String out;
    // Always a new buffer, even when one side is empty, so a null plus "" is an empty, non-null
    // String.
    out.buf_ = allocate(length() + other.size());
    if (length()) std::memcpy(out.buf_->bytes, data(), length());
    if (!other.empty()) std::memcpy(out.buf_->bytes + length(), other.data(), other.size());
    return out;
}

String String::fromCharCode(uint32_t c) {
    char out[4];
    size_t n;
    if (c < 0x80) {
        out[0] = char(c);
        n = 1;
    } else if (c < 0x800) {
        out[0] = char(0xC0 | (c >> 6));
        out[1] = char(0x80 | (c & 0x3F));
        n = 2;
    } else if (c < 0x10000) {
        out[0] = char(0xE0 | (c >> 12));
        out[1] = char(0x80 | ((c >> 6) & 0x3F));
        out[2] = char(0x80 | (c & 0x3F));
        n = 3;
    } else {
        // UTF-8: 0xE9 gives C3 A9; values at or above 0x10000 take four bytes, with three bits of
        // c >> 18 in the first.
        out[0] = char(0xF0 | ((c >> 18) & 0x07));
        out[1] = char(0x80 | ((c >> 12) & 0x3F));
        out[2] = char(0x80 | ((c >> 6) & 0x3F));
        out[3] = char(0x80 | (c & 0x3F));
        n = 4;
    }
    return String(out, n);
}

String String::fromInt(int64_t value) { return String(std::to_string(value)); }

int String::charCodeAt(int64_t index) const noexcept {
    // A byte value from 0 to 255, or -1 outside the text.
    if (index < 0 || size_t(index) >= length()) return -1;
    return static_cast<unsigned char>(data()[index]);
}

String String::charAt(int64_t index) const {
    if (index < 0 || size_t(index) >= length()) return String("");
    return String(data() + index, 1);
}

int64_t String::indexOf(const String& needle, int64_t start) const noexcept {
    if (start < 0) start = 0;
    // A start past the end finds nothing, while a start equal to the length still finds an empty
    // needle there.
    if (size_t(start) > length()) return -1;
    size_t at = view().find(needle.view(), size_t(start));
    return at == std::string_view::npos ? -1 : int64_t(at);
}

int64_t String::lastIndexOf(const String& needle, int64_t start) const noexcept {
    if (start < 0) return -1;
    // A match may begin at or before start: "abcabc".lastIndexOf("bc", 3) is 1.
    size_t from = std::min<uint64_t>(uint64_t(start), length());
    size_t at = view().rfind(needle.view(), from);
    return at == std::string_view::npos ? -1 : int64_t(at);
}

String String::substr(int64_t pos, int64_t len) const {
    int64_t n = int64_t(length());
    // A negative pos counts from the end, and a negative len stops that far before the end:
    // "hello".substr(-3, 2) is "ll", and substr(1, -1) is "ell".
    if (pos < 0) pos = std::max<int64_t>(0, n + pos);
    if (pos >= n) return String("");
    if (len < 0) len = std::max<int64_t>(0, n - pos + len);
    len = std::min(len, n - pos);
    return String(data() + pos, size_t(len));
}

String String::substring(int64_t start, int64_t end) const {
    int64_t n = int64_t(length());
    start = std::clamp<int64_t>(start, 0, n);
    end = std::clamp<int64_t>(end, 0, n);
    // Reversed bounds are swapped: "hello".substring(4, 1) is "ell".
    if (start > end) std::swap(start, end);
    return String(data() + start, size_t(end - start));
}

std::vector<String> String::split(const String& delimiter) const {
    std::vector<String> parts;
    std::string_view text = view(), d = delimiter.view();
    if (d.empty()) {
        // An empty delimiter gives one part per byte, and no parts for an empty text.
        for (char c : text) parts.emplace_back(&c, 1);
        return parts;
    }
    size_t from = 0;
    for (;;) {
        size_t at = text.find(d, from);
        if (at == std::string_view::npos) break;
        parts.emplace_back(text.substr(from, at - from));
        from = at + d.size();
    }
    // The rest after the last delimiter is always added: "a,,b" gives a, an empty part and b, and
    // "" gives one empty part.
    parts.emplace_back(text.substr(from));
    return parts;
}

String String::toUpperCase() const {
    std::string s(view());
    // Only ASCII letters change; every other byte, UTF-8 included, stays as it is.
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 32);
    return String(s);
}

String String::toLowerCase() const {
    std::string s(view());
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c + 32);
    return String(s);
}

}  // namespace rt
