#pragma once
// The fully resolved format of one character: what layout and drawing read. The script-facing
// `TextFormat`, whose fields may be unset, is applied over it.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace nme::text {

enum class Align { Left, Center, Right, Justify };

struct CharFormat {
    // Character attributes.
    std::string font = "_sans";
    double size = 12;
    uint32_t color = 0x000000;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool kerning = true;
    double letterSpacing = 0;
    std::string url;
    std::string target;
    // Paragraph attributes: the first character of a paragraph decides them.
    Align align = Align::Left;
    double leftMargin = 0;
    double rightMargin = 0;
    double indent = 0;
    double blockIndent = 0;
    double leading = 0;
    bool bullet = false;
    std::vector<int> tabStops;

    bool operator==(const CharFormat&) const = default;

    // Keeps sizes and distances to what layout and drawing can take: scripts may pass anything.
    void sanitise() {
        auto keep = [](double& v, double lo, double hi, double fallback) {
            v = std::isfinite(v) ? std::clamp(v, lo, hi) : fallback;
        };
        keep(size, 1, 1000, 12);
        keep(letterSpacing, -1000, 1000, 0);
        keep(leftMargin, 0, 10000, 0);
        keep(rightMargin, 0, 10000, 0);
        keep(indent, -10000, 10000, 0);
        keep(blockIndent, 0, 10000, 0);
        keep(leading, -1000, 10000, 0);
    }
};

// A format over the characters [begin, end).
struct FormatSpan {
    size_t begin;
    size_t end;
    CharFormat format;
};

}  // namespace nme::text
