// A long text of mixed formats, directions, tabs and paragraph styles keeps the line breaks and
// metrics recorded in golden/large-layout.txt, wrapped and unwrapped. Per line the golden holds
// its offsets and metrics and sums over its character boxes and glyphs, so a shift of one glyph
// shows. KESTRIN_WRITE_GOLDEN=1 rewrites the file from the current engine.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <tuple>

#include "kit/text/TextDocument.hpp"
#include "kit/text/TextField.hpp"
#include "kit/text/TextFormat.hpp"
#include "kit/text/TextLayout.hpp"

using namespace nme::text;

namespace {

// Path of the golden file, which is read in the check and overwritten when KESTRIN_WRITE_GOLDEN is
// set.
const char* const kGolden = KESTRIN_TEST_DIR "/golden/large-layout.txt";

// Paragraphs of several kinds, repeated with formats cut across them at uneven steps.
struct MixedText {
    std::u32string text;
    std::vector<FormatSpan> spans;
};

// Builds the text from the seven pieces repeated twelve times, then covers all of it with
// contiguous spans.
MixedText mixedText() {
    const std::u32string pieces[] = {
        U"The quick brown fox jumps over the lazy dog, again and again. ",
        U"Pack\tmy box\twith five dozen liquor jugs.\n",
        U"\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD 123 and English inside \u05E2\u05D1\u05E8\u05D9\u05EA.\r\n",
        U"Averyveryverylongwordthatcannotfitonanylineofthisnarrowbox ends here. ",
        U"e\u0301te\u0301 cafe\u0301 \u0645\u0631\u062D\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645 done\n",
        U"  spaces   between    words     and trailing      \r",
        U"\u4E2D\u6587\u5B57\u7B26\u3000\u65E5\u672C\u8A9E mixed.\n\n",
    };
    MixedText m;
    for (int round = 0; round < 12; ++round)
        for (const std::u32string& p : pieces) m.text += p;

    // formats[0] stays the default format, so some spans carry no change at all.
    CharFormat formats[6];
    formats[1].size = 20;
    formats[1].bold = true;
    formats[2].font = "_serif";
    formats[2].italic = true;
    formats[2].underline = true;
    formats[2].color = 0xFF0000;
    formats[3].letterSpacing = 1.5;
    formats[3].align = Align::Center;
    formats[3].indent = 12;
    formats[4].font = "_typewriter";
    formats[4].size = 9;
    formats[4].align = Align::Justify;
    formats[4].leading = 3;
    formats[4].tabStops = {40, 90};
    formats[5].align = Align::Right;
    formats[5].leftMargin = 8;
    formats[5].rightMargin = 6;
    formats[5].bullet = true;
    formats[5].kerning = false;
    // Span i takes step i % 8 and format i % 6; because 8 and 6 differ, the pairing of length and
    // format only repeats every 24 spans, so format edges fall at varied places within paragraphs.
    const size_t steps[] = {37, 211, 5, 90, 143, 1, 66, 300};
    size_t at = 0;
    for (int i = 0; at < m.text.size(); ++i) {
        // Clamping to the text size makes the last span end exactly at the end of the text,
        // leaving no gap and no overrun.
        const size_t end = std::min(m.text.size(), at + steps[size_t(i) % 8]);
        m.spans.push_back({at, end, formats[size_t(i) % 6]});
        at = end;
    }
    return m;
}

// One line of the golden: offsets, metrics, and what its characters and glyphs add up to.
std::vector<double> lineRecord(const TextLayout& l, const LineInfo& line) {
    // Sums of the per-character box fields and per-glyph fields for this line; a single moved
    // glyph or box changes one of these totals.
    double charX = 0, charW = 0, charY = 0, glyphs = 0, glyphX = 0, glyphIds = 0;
    // Bounded by both the line end and the layout length, so charBox is never asked for an index
    // past the text.
    for (size_t i = line.begin; i < line.end && i < l.length(); ++i) {
        const CharBox box = l.charBox(i);
        charX += box.x;
        charW += box.width;
        charY += box.y + box.height;
    }
    for (const PlacedGlyph& g : l.glyphs)
        if (g.charIndex >= line.begin && g.charIndex < std::max(line.end, line.begin + 1)) {
            ++glyphs;
            // x and y are summed into one figure, so a glyph shifted along either axis changes the
            // total.
            glyphX += g.x + g.y;
            glyphIds += g.glyph;
        }
    return {double(line.begin),
            double(line.end),
            double(line.contentEnd),
            line.x,
            line.y,
            line.width,
            line.ascent,
            line.descent,
            line.leading,
            charX,
            charW,
            charY,
            glyphs,
            glyphX,
            glyphIds};
}

// Lays out the mixed text in a 180-wide box and returns one record per line plus a final row of
// totals: line, glyph and underline counts, an underline sum, text width and height.
std::vector<std::vector<double>> records(bool wrap) {
    const MixedText m = mixedText();
    const TextLayout l = TextLayout::build({m.text, &m.spans, CharFormat{}, 180, wrap});
    std::vector<std::vector<double>> out;
    for (const LineInfo& line : l.lines) out.push_back(lineRecord(l, line));
    double underline = 0;
    // Weighting x0, x1 and y by 1, 2 and 3 means a swap of start and end, or of coordinates, still
    // changes the sum.
    for (const Underline& u : l.underlines) underline += u.x0 + 2 * u.x1 + 3 * u.y;
    out.push_back({double(l.lines.size()), double(l.glyphs.size()), double(l.underlines.size()), underline, l.textWidth,
                   l.textHeight});
    return out;
}

std::string serialise(const std::vector<std::vector<double>>& rows) {
    std::ostringstream out;
    // Ten significant digits keep written values close enough to pass the relative tolerance used
    // when they are read back.
    out.precision(10);
    for (const auto& row : rows) {
        for (size_t i = 0; i < row.size(); ++i) out << (i ? " " : "") << row[i];
        out << "\n";
    }
    return out.str();
}

// Reads one row of numbers per line, skipping blank lines and the lines starting with '#' that the
// writer adds as section headers.
std::vector<std::vector<double>> parse(std::istream& in) {
    std::vector<std::vector<double>> rows;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::vector<double> row;
        for (double v; fields >> v;) row.push_back(v);
        rows.push_back(row);
    }
    return rows;
}

}  // namespace

TEST(LargeLayout, MixedTextKeepsItsLineBreaksAndMetrics) {
    const auto unwrapped = records(false), wrapped = records(true);
    // When set, the golden is rewritten from the current results and the test is skipped rather
    // than compared.
    if (std::getenv("KESTRIN_WRITE_GOLDEN")) {
        std::ofstream out(kGolden);
        out << "# unwrapped\n" << serialise(unwrapped) << "# wrapped at 180\n" << serialise(wrapped);
        GTEST_SKIP() << "wrote " << kGolden;
    }
    std::ifstream in(kGolden);
    ASSERT_TRUE(in) << kGolden;
    const auto golden = parse(in);
    // The unwrapped rows come first, then the wrapped ones, in the same order the writer puts them
    // in the file.
    auto actual = unwrapped;
    actual.insert(actual.end(), wrapped.begin(), wrapped.end());
    ASSERT_EQ(golden.size(), actual.size());
    EXPECT_GT(wrapped.size(), unwrapped.size() * 2);  // the box is narrow enough to wrap a lot
    for (size_t r = 0; r < golden.size(); ++r) {
        ASSERT_EQ(golden[r].size(), actual[r].size()) << "row " << r;
        for (size_t c = 0; c < golden[r].size(); ++c)
            ASSERT_NEAR(golden[r][c], actual[r][c], 1e-4 * std::max(1.0, std::abs(golden[r][c])))
                << "row " << r << " field " << c;
    }
}

namespace {

// Checks two layouts field by field with exact equality: lines, every character box, and every
// placed glyph, while underlines are compared only by count.
void expectSameLayout(const TextLayout& a, const TextLayout& b) {
    ASSERT_EQ(a.lines.size(), b.lines.size());
    for (size_t i = 0; i < a.lines.size(); ++i) {
        const LineInfo &x = a.lines[i], &y = b.lines[i];
        ASSERT_EQ(std::tie(x.begin, x.end, x.contentEnd, x.x, x.y, x.width, x.ascent, x.descent, x.leading),
                  std::tie(y.begin, y.end, y.contentEnd, y.x, y.y, y.width, y.ascent, y.descent, y.leading))
            << "line " << i;
    }
    ASSERT_EQ(a.length(), b.length());
    for (size_t i = 0; i < a.length(); ++i) {
        const CharBox x = a.charBox(i), y = b.charBox(i);
        ASSERT_EQ(std::tie(x.x, x.y, x.width, x.height), std::tie(y.x, y.y, y.width, y.height)) << "char " << i;
    }
    ASSERT_EQ(a.glyphs.size(), b.glyphs.size());
    for (size_t i = 0; i < a.glyphs.size(); ++i) {
        const PlacedGlyph x = a.glyphs[i], y = b.glyphs[i];
        ASSERT_EQ(std::tie(x.glyph, x.x, x.y, x.charIndex, x.face.face, x.size, x.color),
                  std::tie(y.glyph, y.x, y.y, y.charIndex, y.face.face, y.size, y.color))
            << "glyph " << i;
    }
    ASSERT_EQ(a.underlines.size(), b.underlines.size());
    EXPECT_EQ(a.textWidth, b.textWidth);
    EXPECT_EQ(a.textHeight, b.textHeight);
}

}  // namespace

// Laying out again from the edited paragraph gives what a whole layout of the new text gives.
TEST(LargeLayout, LayingOutFromAnEditMatchesAWholeLayout) {
    // One edit, with its position given relative to the end of the text so that it stays valid for
    // the generated mixed text.
    struct Edit {
        const char* what;
        size_t beginFromEnd, endFromEnd;  // counted back from the end of the text
        std::u32string insert;
        bool underline;  // the inserted text takes a format of its own
    };
    const Edit edits[] = {
        {"append a word", 0, 0, U" more", false},
        {"append paragraphs", 0, 0, U"one\ntwo\r\nthree \u05D0\u05D1\n", false},
        {"append after a final return", 0, 0, U"\r", false},
        {"cut the end", 40, 0, U"", false},
        {"replace near the end", 90, 60, U"in\tserted", true},
        {"replace across paragraphs", 400, 150, U"x", false},
        {"type at the start", 0, 0, U"", false},  // the whole text, see below
    };
    // Every edit runs in both wrapped and unwrapped mode, each time on a freshly built document
    // and layout.
    for (bool wrap : {true, false})
        for (const Edit& edit : edits) {
            SCOPED_TRACE(std::string(edit.what) + (wrap ? ", wrapped" : ""));
            const MixedText m = mixedText();
            TextDocument doc;
            doc.assign(m.text, m.spans);
            const bool atStart = std::string(edit.what) == "type at the start";
            TextLayout layout = TextLayout::build({doc.text(), &doc.spans(), CharFormat{}, 180, wrap});
            // A text ending in "\r" first, so the next edit may turn it into "\r\n".
            if (std::string(edit.what) == "append after a final return") {
                doc.replace(doc.length(), doc.length(), U"\r", nullptr, CharFormat{});
                // The update starts at doc.length() - 1, the character just appended.
                TextLayout::update(layout, {doc.text(), &doc.spans(), CharFormat{}, 180, wrap}, doc.length() - 1);
                doc.replace(doc.length(), doc.length(), U"\n", nullptr, CharFormat{});
                TextLayout::update(layout, {doc.text(), &doc.spans(), CharFormat{}, 180, wrap}, doc.length() - 1);
            }
            CharFormat own;
            own.underline = edit.underline;
            // Type at the start inserts a at offset 0, so the whole text after it has to be laid
            // out again.
            const size_t begin = atStart ? 0 : doc.length() - edit.beginFromEnd;
            const size_t end = atStart ? 0 : doc.length() - edit.endFromEnd;
            // Only the underline edit gives the inserted text its own format; the others pass
            // nullptr and take the format before the insertion.
            doc.replace(begin, end, atStart ? U"a" : edit.insert, edit.underline ? &own : nullptr, CharFormat{});
            const LayoutInput input{doc.text(), &doc.spans(), CharFormat{}, 180, wrap};
            // The incremental update, starting at the first changed offset, must equal a full
            // build of the same input.
            TextLayout::update(layout, input, begin);
            expectSameLayout(layout, TextLayout::build(input));
        }
}

// A field edited at its end, by a script or by typing, measures as one given the whole text.
TEST(LargeLayout, FieldEditedAtItsEndMeasuresAsAFreshOne) {
    auto edited = rt::make<nme::TextField>();
    edited->set_wordWrap(true);
    edited->set_width(180);
    std::string log;
    // Each of the 300 lines wraps in the 180-wide field, which is why more than 300 lines are
    // expected.
    for (int i = 0; i < 300; ++i) log += "line " + std::to_string(i) + " of a log that wraps in a narrow field\n";
    edited->set_text(rt::String(log));
    ASSERT_GT(edited->get_numLines(), 300);
    edited->appendText(rt::String("appended \xD7\x90\xD7\x91 text\r"));
    // The read makes the field measure the text ending in the return before the newline is
    // appended after it.
    edited->get_textHeight();
    edited->appendText(rt::String("\nlast"));
    // Replaces the last two characters of the text with a longer run that contains a tab.
    edited->replaceText(int(edited->get_length()) - 2, int(edited->get_length()), rt::String("st line\tend"));
    edited->set_type(rt::String("input"));
    // Switching to input type lets the "!" arrive as typed text rather than through a script call.
    edited->onTextInput(rt::String("!"));
    // A script's `text = text .. more`, once with the text as it was and once after a part of
    // it took a format of its own, which the new text drops.
    edited->set_text(edited->get_text() + rt::String(" and more\nlines"));
    // Each read lays out the current state, so the following edit is measured against an existing
    // layout.
    edited->get_numLines();
    auto bold = rt::make<nme::TextFormat>();
    bold->bold = rt::Dynamic(true);
    edited->setTextFormat(bold, 40, 60);
    edited->get_numLines();
    edited->set_text(edited->get_text() + rt::String("!"));

    auto fresh = rt::make<nme::TextField>();
    fresh->set_wordWrap(true);
    fresh->set_width(180);
    fresh->set_text(edited->get_text());
    // The fresh field gets only the final text, so every line offset and width must come out the
    // same as after the chain of edits.
    ASSERT_EQ(edited->get_numLines(), fresh->get_numLines());
    EXPECT_EQ(edited->get_textHeight(), fresh->get_textHeight());
    EXPECT_EQ(edited->get_textWidth(), fresh->get_textWidth());
    EXPECT_EQ(edited->get_maxScrollV(), fresh->get_maxScrollV());
    for (int line = 0; line < fresh->get_numLines(); ++line) {
        ASSERT_EQ(edited->getLineOffset(line), fresh->getLineOffset(line)) << line;
        ASSERT_EQ(edited->getLineMetrics(line)->width, fresh->getLineMetrics(line)->width) << line;
    }
}
