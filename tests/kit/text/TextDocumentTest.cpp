// Format spans through replacing and formatting.
#include <gtest/gtest.h>

#include "kit/text/TextDocument.hpp"
#include "kit/text/TextFormat.hpp"

using namespace nme::text;

TEST(TextDocument, ReplacedTextTakesTheFormatBeforeIt) {
    CharFormat red;
    red.color = 0xFF0000;
    CharFormat blue;
    blue.color = 0x0000FF;
    TextDocument d;
    d.assign(U"aaa", red);
    d.replace(3, 3, U"bbb", &blue, red);
    EXPECT_EQ(d.spans().size(), 2u);
    d.replace(1, 4, U"XY", nullptr, red);  // inherits the red before it
    EXPECT_EQ(d.text(), U"aXYbb");
    EXPECT_EQ(d.formatAt(2, red).color, 0xFF0000u);
    EXPECT_EQ(d.formatAt(3, red).color, 0x0000FFu);
    d.replace(0, 100, U"", nullptr, red);
    EXPECT_EQ(d.length(), 0u);
    EXPECT_TRUE(d.spans().empty());
}

TEST(TextDocument, FormatsApplyToRangesAndParagraphs) {
    CharFormat base;
    TextDocument d;
    d.assign(U"hello\nworld", base);
    nme::TextFormat bold;
    bold.bold = true;
    d.applyFormat(bold, 1, 3);
    EXPECT_FALSE(d.formatAt(0, base).bold);
    EXPECT_TRUE(d.formatAt(1, base).bold);
    EXPECT_TRUE(d.formatAt(2, base).bold);
    EXPECT_FALSE(d.formatAt(3, base).bold);
    EXPECT_EQ(d.spans().size(), 3u);
    nme::TextFormat centre;
    centre.align = "center";
    d.applyFormat(centre, 7, 8);  // inside the second paragraph
    EXPECT_EQ(d.formatAt(6, base).align, Align::Center);
    EXPECT_EQ(d.formatAt(10, base).align, Align::Center);
    EXPECT_EQ(d.formatAt(4, base).align, Align::Left);
    // Reading a range back: fields on which the characters agree stay set.
    auto read = nme::TextFormat::of(d.formatAt(0, base));
    read->intersect(d.formatAt(1, base));
    EXPECT_TRUE(read->bold.isNull());
    EXPECT_EQ(read->size.asFloat(), 12);
}

// A new content counts as changed from where it parts from the old one, in text or in format.
TEST(TextDocument, ANewContentIsChangedFromWhereItPartsFromTheOld) {
    CharFormat base, red;
    red.color = 0xFF0000;
    struct Case {
        const char* what;
        std::u32string text;
        std::vector<FormatSpan> spans;
        size_t changedFrom;
    } cases[] = {
        {"more appended", U"one\ntwo three", {{0, 13, base}}, 7},
        {"the same", U"one\ntwo", {{0, 7, base}}, 7},
        {"cut short", U"one\nt", {{0, 5, base}}, 5},
        {"changed early", U"onE\ntwo", {{0, 7, base}}, 2},
        {"same text, a format from 4", U"one\ntwo", {{0, 4, base}, {4, 7, red}}, 4},
        {"nothing left", U"", {}, 0},
    };
    for (const Case& c : cases) {
        TextDocument d;
        d.assign(U"one\ntwo", base);
        d.settled();
        d.assign(c.text, c.spans);
        EXPECT_EQ(d.changedFrom(), c.changedFrom) << c.what;
    }
    // Changes not yet laid out count too.
    TextDocument d;
    d.assign(U"one\ntwo", base);
    d.settled();
    d.replace(1, 1, U"x", nullptr, base);
    d.assign(d.text() + U"!", base);
    EXPECT_EQ(d.changedFrom(), 1u);
}
