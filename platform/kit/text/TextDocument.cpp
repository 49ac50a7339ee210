/*
 * Holds a field's characters as UTF-32 and their formats as a sorted list of spans, and converts
 * to and from UTF-8. assign, replace and applyFormat each build a new span list and then call
 * normalise, which clips, merges and fills the spans so they cover the text exactly. Each also
 * lowers changedFrom_ to the first character it may have altered, so layout can reflow from there
 * until settled() resets it. changedFrom_ starts at 0, so a new document counts as changed from
 * its start.
 */
#include "kit/text/TextDocument.hpp"

#include <algorithm>
#include <utility>

#include "kit/text/TextFormat.hpp"
#include "runtime/text/Utf8Codec.hpp"

namespace nme::text {

std::u32string toChars(std::string_view utf8) {
    std::u32string out;
    // Each code point takes at least one UTF-8 byte, so the byte count is an upper bound on the
    // number of characters.
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        // decodeAt gives the code point and how many bytes it used; advancing by that size keeps i
        // on a sequence boundary.
        auto d = rt::utf8::decodeAt(utf8, i);
        out.push_back(char32_t(d.code));
        i += d.size;
    }
    return out;
}

std::string toUtf8(std::u32string_view chars) {
    std::string out;
    out.reserve(chars.size());
    for (char32_t c : chars) rt::utf8::append(out, uint32_t(c));
    return out;
}

namespace {

// The first character at which two contents differ in text or format; the end of the shorter
// text when one begins with the other.
size_t firstDifference(std::u32string_view a, const std::vector<FormatSpan>& aSpans, std::u32string_view b,
                       const std::vector<FormatSpan>& bSpans) {
    const size_t shorter = std::min(a.size(), b.size());
    // same is the length of the common text prefix; the span walk below can only lower it.
    const size_t same = size_t(std::mismatch(a.begin(), a.begin() + ptrdiff_t(shorter), b.begin()).first - a.begin());
    size_t at = 0;
    // Walks both span lists in step, with at the end of the stretch where both formats agree. With
    // a = [0,5) F, [5,9) G and b = [0,5) F, [5,7) H, at becomes 5, then G differs from H and 5 is
    // returned.
    for (size_t i = 0, j = 0; at < same && i < aSpans.size() && j < bSpans.size();) {
        if (!(aSpans[i].format == bSpans[j].format)) return at;
        at = std::min(aSpans[i].end, bSpans[j].end);
        if (aSpans[i].end == at) ++i;
        if (bSpans[j].end == at) ++j;
    }
    // A text difference earlier than any format difference wins.
    return std::min(at, same);
}

}  // namespace

void TextDocument::assign(std::u32string text, const CharFormat& format) {
    std::vector<FormatSpan> spans;
    // Empty text gets no span, since normalise keeps spans only over existing characters.
    if (!text.empty()) spans.push_back({0, text.size(), format});
    assign(std::move(text), std::move(spans));
}

// A new content that begins as the old one did (a text with more appended) counts as changed
// only from where the two part.
void TextDocument::assign(std::u32string text, std::vector<FormatSpan> spans) {
    // The old text and spans are kept only so that firstDifference can compare them with the new
    // ones.
    std::u32string oldText = std::exchange(text_, std::move(text));
    std::vector<FormatSpan> oldSpans = std::exchange(spans_, std::move(spans));
    normalise();
    // Taking the minimum keeps an earlier change that layout has not yet settled.
    changedFrom_ = std::min(changedFrom_, firstDifference(oldText, oldSpans, text_, spans_));
}

const CharFormat& TextDocument::formatAt(size_t index, const CharFormat& fallback) const {
    if (spans_.empty()) return fallback;
    // The first span whose end is past index is the one holding it. With spans [0,3) and [3,8),
    // index 3 gives the second span, and an index past the text gives the last span's format.
    auto it =
        std::upper_bound(spans_.begin(), spans_.end(), index, [](size_t i, const FormatSpan& s) { return i < s.end; });
    return it == spans_.end() ? spans_.back().format : it->format;
}

void TextDocument::replace(size_t begin, size_t end, std::u32string_view insert, const CharFormat* format,
                           const CharFormat& fallback) {
    // Clamping gives begin <= end <= length, so the arithmetic below cannot underflow.
    begin = std::min(begin, text_.size());
    end = std::clamp(end, begin, text_.size());
    changedFrom_ = std::min(changedFrom_, begin);
    // The format is read before the text changes. Text typed after a bold word stays bold; at
    // position 0 it takes the first character's format.
    const CharFormat inserted = format ? *format : formatAt(begin > 0 ? begin - 1 : 0, fallback);
    std::vector<FormatSpan> out;
    const size_t delta = insert.size();
    for (const FormatSpan& s : spans_) {
        // Spans before the edit keep their positions, cut off at begin.
        if (s.begin < begin) out.push_back({s.begin, std::min(s.end, begin), s.format});
    }
    if (delta) out.push_back({begin, begin + delta, inserted});
    for (const FormatSpan& s : spans_) {
        // Spans that reach past end move by the inserted length minus the removed one. Replacing
        // [2,5) with one character turns span [4,10) into [3,8): the part before 5 is gone, and
        // the rest shifts by -2.
        if (s.end > end)
            out.push_back({std::max(s.begin, end) - end + begin + delta, s.end - end + begin + delta, s.format});
    }
    // The text changes only after the span math, which uses the old positions.
    text_.replace(begin, end - begin, insert);
    spans_ = std::move(out);
    normalise();
}

void TextDocument::applyFormat(const TextFormat& format, size_t begin, size_t end) {
    begin = std::min(begin, text_.size());
    end = std::clamp(end, begin, text_.size());
    if (begin == end) return;
    // Paragraph attributes reach the whole paragraphs that [begin, end) touches.
    const bool paragraphFields = !format.align.isNull() || !format.leftMargin.isNull() ||
                                 !format.rightMargin.isNull() || !format.indent.isNull() || !format.leading.isNull() ||
                                 !format.blockIndent.isNull() || !format.bullet.isNull() || !format.tabStops.isNull();
    size_t pBegin = begin, pEnd = end;
    // Widens the range to whole paragraphs. For "ab\ncd" and [1,2), pBegin goes back to 0 and pEnd
    // goes forward to 3, so the paragraph includes its trailing line break.
    if (paragraphFields) {
        while (pBegin > 0 && text_[pBegin - 1] != U'\n' && text_[pBegin - 1] != U'\r') --pBegin;
        while (pEnd < text_.size() && text_[pEnd - 1] != U'\n' && text_[pEnd - 1] != U'\r') ++pEnd;
    }
    changedFrom_ = std::min(changedFrom_, pBegin);
    // A format that holds only the paragraph fields, for characters that are in the touched
    // paragraphs but outside [begin, end).
    TextFormat paragraphOnly;
    paragraphOnly.align = format.align;
    paragraphOnly.leftMargin = format.leftMargin;
    paragraphOnly.rightMargin = format.rightMargin;
    paragraphOnly.indent = format.indent;
    paragraphOnly.leading = format.leading;
    paragraphOnly.blockIndent = format.blockIndent;
    paragraphOnly.bullet = format.bullet;
    paragraphOnly.tabStops = format.tabStops;

    std::vector<FormatSpan> out;
    for (const FormatSpan& s : spans_) {
        // Cut the span at the edges of both ranges and format each piece.
        size_t cuts[6] = {s.begin,
                          std::clamp(pBegin, s.begin, s.end),
                          std::clamp(begin, s.begin, s.end),
                          std::clamp(end, s.begin, s.end),
                          std::clamp(pEnd, s.begin, s.end),
                          s.end};
        // Because pBegin <= begin <= end <= pEnd, the six clamped cuts are in order and split the
        // span into up to five pieces. Empty pieces are skipped.
        for (int i = 0; i < 5; ++i) {
            if (cuts[i + 1] <= cuts[i]) continue;
            FormatSpan piece{cuts[i], cuts[i + 1], s.format};
            if (piece.begin >= begin && piece.end <= end) format.applyTo(piece.format);
            else if (piece.begin >= pBegin && piece.end <= pEnd) paragraphOnly.applyTo(piece.format);
            out.push_back(std::move(piece));
        }
    }
    spans_ = std::move(out);
    // Pieces that ended up with equal formats merge back into one span.
    normalise();
}

void TextDocument::normalise() {
    std::vector<FormatSpan> out;
    for (FormatSpan& s : spans_) {
        s.format.sanitise();
        // Spans from callers may reach past the text; they are clipped, and any that become empty
        // are dropped.
        s.end = std::min(s.end, text_.size());
        if (s.end <= s.begin) continue;
        // Neighbouring spans with equal formats merge, so comparisons in firstDifference and
        // elsewhere see one span per run of a format.
        if (!out.empty() && out.back().end == s.begin && out.back().format == s.format) out.back().end = s.end;
        else out.push_back(std::move(s));
    }
    spans_ = std::move(out);
    // Spans must cover the text; a gap (from a caller's spans) takes the previous format.
    if (!text_.empty() && (spans_.empty() || spans_.front().begin != 0)) {
        CharFormat f = spans_.empty() ? CharFormat{} : spans_.front().format;
        spans_.insert(spans_.begin(), {0, spans_.empty() ? text_.size() : spans_.front().begin, f});
    }
    // Overlaps are also resolved here, because the earlier span is cut back to where the next one
    // begins.
    for (size_t i = 1; i < spans_.size(); ++i)
        if (spans_[i].begin != spans_[i - 1].end) spans_[i - 1].end = spans_[i].begin;
    // The last span is stretched to the end of the text, so every character has a span.
    if (!spans_.empty()) spans_.back().end = text_.size();
}

}  // namespace nme::text
