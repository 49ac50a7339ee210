#pragma once
// The simple HTML of a text field's htmlText: <b>, <i>, <u>, <font face size color>, <p align>,
// <br>, <a href target>, <textformat> and the entities &lt; &gt; &amp; &quot; &apos; &nbsp; and
// &#n;. Unknown tags are skipped; a bad tag is read as text.
#include <string>
#include <string_view>

#include "kit/text/TextDocument.hpp"

namespace nme::text {

struct HtmlContent {
    std::u32string text;
    std::vector<FormatSpan> spans;
};

HtmlContent parseHtml(std::string_view html, const CharFormat& base);
std::string toHtml(const TextDocument& doc, const CharFormat& fallback);

}  // namespace nme::text
