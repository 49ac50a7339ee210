#pragma once
// A text field's content: its characters and the formats over them, kept as contiguous spans.
#include <string>
#include <string_view>
#include <vector>

#include "kit/text/CharFormat.hpp"

namespace nme {
class TextFormat;
}

namespace nme::text {

class TextDocument {
public:
    const std::u32string& text() const { return text_; }
    const std::vector<FormatSpan>& spans() const { return spans_; }
    size_t length() const { return text_.size(); }

    // The whole content in one format.
    void assign(std::u32string text, const CharFormat& format);
    void assign(std::u32string text, std::vector<FormatSpan> spans);
    // Replaces [begin, end) (clamped) by `insert`, which takes `format`, or, without one, the
    // format of the character before `begin` (at it, for the start; `fallback` when empty).
    void replace(size_t begin, size_t end, std::u32string_view insert, const CharFormat* format,
                 const CharFormat& fallback);
    // Applies the set fields of `format` to [begin, end); paragraph fields to whole paragraphs.
    void applyFormat(const TextFormat& format, size_t begin, size_t end);
    const CharFormat& formatAt(size_t index, const CharFormat& fallback) const;
    // The first character whose text or format changed since the last settled(); npos for none.
    size_t changedFrom() const { return changedFrom_; }
    void settled() { changedFrom_ = std::u32string::npos; }

private:
    void normalise();
    std::u32string text_;
    std::vector<FormatSpan> spans_;
    size_t changedFrom_ = 0;
};

// UTF-8 <-> characters, bad bytes read as U+FFFD.
std::u32string toChars(std::string_view utf8);
std::string toUtf8(std::u32string_view chars);

}  // namespace nme::text
