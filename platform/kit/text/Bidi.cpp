#include "kit/text/Bidi.hpp"

namespace nme::text {

Strong strongDirection(char32_t c) {
    if (c < 0x41) return Strong::Neutral;
    if (c <= 0x5A || (c >= 0x61 && c <= 0x7A)) return Strong::Left;
    if (c < 0xC0) return c == 0xAA || c == 0xB5 || c == 0xBA ? Strong::Left : Strong::Neutral;
    // Hebrew, Arabic, Syriac, Thaana, N'Ko, Samaritan, Mandaic, Arabic extended.
    if (c >= 0x0590 && c <= 0x08FF) {
        // Combining marks of these scripts follow their base; digits stay neutral.
        if ((c >= 0x0591 && c <= 0x05BD) || (c >= 0x064B && c <= 0x065F) || (c >= 0x0660 && c <= 0x0669) || c == 0x0670 ||
            (c >= 0x06F0 && c <= 0x06F9))
            return Strong::Neutral;
        return Strong::Right;
    }
    if ((c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF)) return Strong::Right;
    if (c >= 0x10800 && c <= 0x10FFF) return Strong::Right;
    if ((c >= 0x0300 && c <= 0x036F) || (c >= 0x2000 && c <= 0x2BFF) || (c >= 0x3000 && c <= 0x303F) ||
        (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xFE20 && c <= 0xFE6F) || (c >= 0xFF00 && c <= 0xFF20))
        return Strong::Neutral;
    return Strong::Left;
}

namespace {

bool isDigit(char32_t c) { return (c >= U'0' && c <= U'9') || (c >= 0x0660 && c <= 0x0669) || (c >= 0x06F0 && c <= 0x06F9); }

// Splits the right-to-left runs at numbers: digits, with separators between digits.
std::vector<DirectionRun> splitNumbers(std::u32string_view text, const std::vector<DirectionRun>& runs) {
    std::vector<DirectionRun> out;
    for (const DirectionRun& r : runs) {
        if (!r.rightToLeft) {
            out.push_back(r);
            continue;
        }
        size_t start = r.begin;
        for (size_t i = r.begin; i < r.end;) {
            if (!isDigit(text[i])) {
                ++i;
                continue;
            }
            size_t j = i + 1;
            while (j < r.end && (isDigit(text[j]) || ((text[j] == U'.' || text[j] == U',' || text[j] == U':') && j + 1 < r.end &&
                                                      isDigit(text[j + 1]))))
                ++j;
            if (i > start) out.push_back({start, i, true, 1});
            out.push_back({i, j, false, 2});
            start = i = j;
        }
        if (r.end > start) out.push_back({start, r.end, true, 1});
    }
    return out;
}

std::vector<DirectionRun> strongRuns(std::u32string_view text);

}  // namespace

std::vector<DirectionRun> directionRuns(std::u32string_view text) { return splitNumbers(text, strongRuns(text)); }

namespace {

std::vector<DirectionRun> strongRuns(std::u32string_view text) {
    std::vector<DirectionRun> runs;
    const size_t n = text.size();
    size_t i = 0;
    bool current = false;  // the direction of the run being built
    size_t start = 0;
    size_t lastStrongEnd = 0;  // one past the last strong character of the current run
    bool haveStrong = false;
    for (; i < n; ++i) {
        Strong s = strongDirection(text[i]);
        if (s == Strong::Neutral) continue;
        bool rtl = s == Strong::Right;
        if (!haveStrong) {
            current = rtl;
            haveStrong = true;
            if (rtl && i > 0) {  // leading neutrals go with the paragraph
                runs.push_back({0, i, false, 0});
                start = i;
            }
        } else if (rtl != current) {
            // Neutrals between runs of different directions go with the paragraph (left-to-right):
            // to the left-to-right side of the boundary.
            size_t cut = current ? lastStrongEnd : i;
            if (cut > start) runs.push_back({start, cut, current, current ? 1 : 0});
            start = cut;
            current = rtl;
        }
        lastStrongEnd = i + 1;
        // Combining marks after a strong character belong to it.
        while (lastStrongEnd < n && text[lastStrongEnd] >= 0x0300 && strongDirection(text[lastStrongEnd]) == Strong::Neutral &&
               ((text[lastStrongEnd] <= 0x036F) || (text[lastStrongEnd] >= 0x0591 && text[lastStrongEnd] <= 0x05BD) ||
                (text[lastStrongEnd] >= 0x064B && text[lastStrongEnd] <= 0x065F)))
            ++lastStrongEnd;
    }
    if (!haveStrong) {
        if (n) runs.push_back({0, n, false, 0});
        return runs;
    }
    // Trailing neutrals of a right-to-left run go to the paragraph direction.
    if (current && lastStrongEnd < n) {
        if (lastStrongEnd > start) runs.push_back({start, lastStrongEnd, true, 1});
        runs.push_back({lastStrongEnd, n, false, 0});
    } else if (n > start) {
        runs.push_back({start, n, current, current ? 1 : 0});
    }
    return runs;
}

}  // namespace

}  // namespace nme::text
