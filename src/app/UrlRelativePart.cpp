#include "app/UrlRelativePart.hpp"

namespace kestrin {

namespace {

bool endsSegment(char c) { return c == '/' || c == '?' || c == '#'; }

// Whether the text from position i on, up to the end of its segment, holds a final extension: a
// "." followed by one or more characters other than ".", at the end of the segment, which is
// ended by "?", "#" or the end of the text, not by "/". Positions are asked in rising order, and
// each segment is scanned once.
class ExtensionAhead {
public:
    explicit ExtensionAhead(std::string_view text) : text_(text) {}

    bool from(size_t i) {
        if (!scanned_ || i > end_) scan(i);
        return lastDot_ != UrlSpan::kNone && lastDot_ >= i && lastDot_ + 1 < end_ &&
               (end_ == text_.size() || text_[end_] != '/');
    }

private:
    void scan(size_t i) {
        scanned_ = true;
        lastDot_ = UrlSpan::kNone;
        end_ = i;
        for (; end_ < text_.size() && !endsSegment(text_[end_]); ++end_)
            if (text_[end_] == '.') lastDot_ = end_;
    }

    std::string_view text_;
    bool scanned_ = false;
    size_t end_ = 0;  // where the segment being looked at ends
    size_t lastDot_ = UrlSpan::kNone;  // its last "."
};

size_t findOrEnd(std::string_view text, char c, size_t from) {
    const size_t at = text.find(c, from);
    return at == std::string_view::npos ? text.size() : at;
}

}  // namespace

UrlRelativePart splitRelativePart(std::string_view text, size_t from) {
    UrlRelativePart parts;
    const size_t n = text.size();
    size_t at = from;
    // The directory runs from a leading "/" over every character that is not followed by the
    // segment with the file's extension, then takes one more "/".
    if (at < n && text[at] == '/') {
        ExtensionAhead extension(text);
        size_t end = at + 1;
        while (end < n && text[end] != '?' && text[end] != '#' && !extension.from(end + 1)) ++end;
        if (end < n && text[end] == '/') ++end;
        parts.directory = {at, end};
        at = end;
    }
    size_t fileEnd = at;
    while (fileEnd < n && !endsSegment(text[fileEnd])) ++fileEnd;
    parts.file = {at, fileEnd};
    parts.path = {from, fileEnd};
    at = fileEnd;
    if (at < n && text[at] == '?') {
        const size_t end = findOrEnd(text, '#', at + 1);
        parts.query = {at + 1, end};
        at = end;
    }
    if (at < n && text[at] == '#') {
        // The anchor, like "." of the expression, stops at a line feed.
        const size_t end = findOrEnd(text, '\n', at + 1);
        parts.anchor = {at + 1, end};
        at = end;
    }
    parts.relative = {from, at};
    return parts;
}

}  // namespace kestrin
