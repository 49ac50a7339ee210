#pragma once
// The relative part of a URL (path, directory, file, query, anchor), split in one pass. It gives
// what the URL expression's relative groups give, whose directory loop looks ahead over the rest
// of the segment at every character and so fails or turns quadratic on long paths.
#include <cstddef>
#include <string_view>

namespace kestrin {

struct UrlSpan {
    static constexpr size_t kNone = size_t(-1);
    size_t from = kNone, to = kNone;  // kNone: the part is absent
    bool present() const { return from != kNone; }
};

struct UrlRelativePart {
    UrlSpan relative, path, directory, file, query, anchor;
};

// Splits the text from `from` on, where the authority ended.
UrlRelativePart splitRelativePart(std::string_view text, size_t from);

}  // namespace kestrin
