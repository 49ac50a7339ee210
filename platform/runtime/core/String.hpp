#pragma once
// Immutable, reference-counted byte string. NUL-safe, never re-encoded; positions count bytes.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

namespace rt {

class String {
public:
    String() noexcept = default;  // the null string
    String(const char* text);
    String(const char* bytes, size_t length);
    String(std::string_view text);
    String(const std::string& text) : String(std::string_view(text)) {}
    String(const String& other) noexcept : buf_(other.buf_) { retain(); }
    String(String&& other) noexcept : buf_(other.buf_) { other.buf_ = nullptr; }
    ~String() { release(); }
    String& operator=(const String& other) noexcept;
    String& operator=(String&& other) noexcept;

    static String null() { return String(); }
    static String fromCharCode(uint32_t code);  // one character, UTF-8 encoded
    static String fromInt(int64_t value);

    bool isNull() const noexcept { return buf_ == nullptr; }
    size_t length() const noexcept { return buf_ ? buf_->length : 0; }
    bool empty() const noexcept { return length() == 0; }
    const char* data() const noexcept { return buf_ ? buf_->bytes : ""; }
    const char* c_str() const noexcept { return data(); }
    std::string_view view() const noexcept { return {data(), length()}; }
    std::string str() const { return std::string(view()); }
    operator std::string_view() const noexcept { return view(); }
    unsigned char operator[](size_t i) const noexcept { return static_cast<unsigned char>(data()[i]); }

    // Content equality; null equals only null.
    bool operator==(const String& other) const noexcept;
    bool operator==(std::string_view other) const noexcept { return !isNull() && view() == other; }
    bool operator==(const char* other) const noexcept { return *this == std::string_view(other); }
    int compare(const String& other) const noexcept { return view().compare(other.view()); }
    bool operator<(const String& other) const noexcept { return compare(other) < 0; }
    size_t hash() const noexcept { return std::hash<std::string_view>()(view()); }

    String operator+(const String& other) const;
    String operator+(std::string_view other) const;
    String operator+(const char* other) const { return *this + std::string_view(other); }
    String operator+(const std::string& other) const { return *this + std::string_view(other); }
    String& operator+=(const String& other) { return *this = *this + other; }

    // Byte-indexed operations with the usual semantics of the language runtime.
    int charCodeAt(int64_t index) const noexcept;  // -1 when out of range
    String charAt(int64_t index) const;
    int64_t indexOf(const String& needle, int64_t start = 0) const noexcept;
    int64_t lastIndexOf(const String& needle, int64_t start = INT64_MAX) const noexcept;
    String substr(int64_t pos, int64_t len = INT64_MAX) const;
    String substring(int64_t start, int64_t end = INT64_MAX) const;
    std::vector<String> split(const String& delimiter) const;
    String toUpperCase() const;
    String toLowerCase() const;

    // Identity of the shared buffer; two copies of one string share it.
    const void* identity() const noexcept { return buf_; }

private:
    struct Buf {
        std::atomic<int> refs;
        // 0 for a buffer of its own; else the distance back to the TextHome of the block that
        // holds it (a record that keeps its short texts with its values).
        uint32_t home;
        size_t length;
        char bytes[1];  // length + 1 bytes, NUL-terminated for C callers
    };
    static Buf* allocate(size_t length);
    void retain() const noexcept {
        if (buf_) buf_->refs.fetch_add(1, std::memory_order_relaxed);
    }
    // The last holder frees the buffer without an atomic subtraction: with the count at one,
    // nobody else holds it or can take it.
    void release() noexcept {
        if (buf_ && (buf_->refs.load(std::memory_order_acquire) == 1 ||
                     buf_->refs.fetch_sub(1, std::memory_order_acq_rel) == 1))
            freeBuffer(buf_);
        buf_ = nullptr;
    }
    static void freeBuffer(Buf* b) noexcept;
    Buf* buf_ = nullptr;
    friend class Dynamic;
    friend class StringBuilder;
    friend class TextHome;
};

// The head of a block that holds strings besides its own data: the block is freed once its owner
// and every string placed in it are gone, so such a string may outlive its owner like any other.
class TextHome {
public:
    // Counts its owner, and each string placed while the block is not shared yet.
    TextHome() : holders_(1) {}
    // A string of `length` bytes at `at`, inside this block after this head. Inline: a row places
    // its short texts one after another.
    String place(void* at, const char* bytes, size_t length) {
        holders_.store(holders_.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        auto* b = static_cast<String::Buf*>(at);
        new (&b->refs) std::atomic<int>(1);
        b->home = uint32_t(static_cast<char*>(at) - reinterpret_cast<char*>(this));
        b->length = length;
        if (length) std::memcpy(b->bytes, bytes, length);
        b->bytes[length] = 0;
        String s;
        s.buf_ = b;
        return s;
    }
    static size_t footprint(size_t length) { return (offsetof(String::Buf, bytes) + length + 1 + 7) & ~size_t(7); }
    // The owner or placed strings release it; the last one frees the block, which begins at `this`.
    void release(int holders = 1) noexcept;
    // Whether `s` was placed here and nobody but its one holder has it.
    bool soleHolderOf(const String& s) const noexcept {
        const String::Buf* b = s.buf_;
        return b && b->home && reinterpret_cast<const char*>(b) - b->home == reinterpret_cast<const char*>(this) &&
               b->refs.load(std::memory_order_acquire) == 1;
    }
    // Whether exactly `holders` hold it (the owner and the strings placed here that are alive).
    bool heldBy(int holders) const noexcept { return holders_.load(std::memory_order_acquire) == holders; }
    // Whether the `placed` strings placed one after another from `first` are all alive, each with
    // its one holder, and nothing else holds the block but its owner. Reads the strings' heads
    // alone, not the values that hold them.
    bool onlyPlacedHeld(const char* first, uint32_t placed) const noexcept {
        if (!heldBy(int(placed) + 1)) return false;
        for (uint32_t i = 0; i < placed; ++i) {
            auto* b = reinterpret_cast<const String::Buf*>(first);
            if (b->refs.load(std::memory_order_acquire) != 1) return false;
            first += footprint(b->length);
        }
        return true;
    }
    // Its owner, the only holder left, places strings anew.
    void keepOwnerOnly() noexcept { holders_.store(1, std::memory_order_relaxed); }

private:
    std::atomic<int> holders_;
};

// Builds a string in place without an intermediate copy.
class StringBuilder {
public:
    StringBuilder& add(std::string_view text) {
        text_.append(text);
        return *this;
    }
    StringBuilder& add(char c) {
        text_.push_back(c);
        return *this;
    }
    StringBuilder& add(const char* text) {
        text_.append(text);
        return *this;
    }
    StringBuilder& add(const std::string& text) {
        text_.append(text);
        return *this;
    }
    StringBuilder& add(const String& text) { return add(text.view()); }
    size_t length() const { return text_.size(); }
    String build() const { return String(text_); }
    std::string& raw() { return text_; }

private:
    std::string text_;
};

struct StringHash {
    using is_transparent = void;
    size_t operator()(const String& s) const noexcept { return s.hash(); }
    size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>()(s); }
};
struct StringEq {
    using is_transparent = void;
    bool operator()(const String& a, const String& b) const noexcept { return a == b; }
    bool operator()(const String& a, std::string_view b) const noexcept { return a.view() == b; }
    bool operator()(std::string_view a, const String& b) const noexcept { return b.view() == a; }
};

// The value of a hexadecimal digit, -1 for any other character.
constexpr int hexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace rt

template <>
struct std::hash<rt::String> {
    size_t operator()(const rt::String& s) const noexcept { return s.hash(); }
};
