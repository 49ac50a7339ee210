// htmlText into text and format spans, and back.
#include <gtest/gtest.h>

#include "kit/text/HtmlText.hpp"

using namespace nme::text;

namespace {

// Parses the markup against a base format and loads the text and spans into a document, so tests
// read formats back through formatAt.
TextDocument docOf(const std::string& html, const CharFormat& base = {}) {
    HtmlContent c = parseHtml(html, base);
    TextDocument d;
    d.assign(std::move(c.text), std::move(c.spans));
    return d;
}

std::string plain(const TextDocument& d) { return toUtf8(d.text()); }

}  // namespace

TEST(HtmlText, TagsBecomeFormatsAndLeaveTheText) {
    CharFormat base;
    // Characters a to f land at offsets 0 to 5, and tags only set formats on what they enclose, so
    // nested b and i make offset 2 both bold and italic.
    TextDocument d = docOf("a<b>b<i>c</i></b><u>d</u><font face=\"_serif\" size=\"20\" color=\"#FF0000\">e</font>f");
    EXPECT_EQ(plain(d), "abcdef");
    EXPECT_FALSE(d.formatAt(0, base).bold);
    EXPECT_TRUE(d.formatAt(1, base).bold);
    EXPECT_FALSE(d.formatAt(1, base).italic);
    EXPECT_TRUE(d.formatAt(2, base).bold && d.formatAt(2, base).italic);
    EXPECT_TRUE(d.formatAt(3, base).underline);
    EXPECT_FALSE(d.formatAt(3, base).bold);
    const CharFormat& e = d.formatAt(4, base);
    EXPECT_EQ(e.font, "_serif");
    EXPECT_EQ(e.size, 20);
    EXPECT_EQ(e.color, 0xFF0000u);
    // The f after the closing font tag has no tag around it, so it reads back exactly as the base
    // format.
    EXPECT_EQ(d.formatAt(5, base), base);
}

TEST(HtmlText, ParagraphsBreaksLinksAndEntities) {
    CharFormat base;
    TextDocument d = docOf("<p align=\"center\">one</p><p align='right'>two<br>three</p>");
    // Paragraphs and br each end a line with a newline, but nothing follows the last paragraph.
    EXPECT_EQ(plain(d), "one\ntwo\nthree");
    EXPECT_EQ(d.formatAt(0, base).align, Align::Center);
    EXPECT_EQ(d.formatAt(4, base).align, Align::Right);
    TextDocument link = docOf("<a href=\"http://x.test/?a=1&amp;b=2\" target=\"_blank\">go</a>");
    // Entities in attribute values are decoded too.
    EXPECT_EQ(link.formatAt(0, base).url, "http://x.test/?a=1&b=2");
    EXPECT_EQ(link.formatAt(0, base).target, "_blank");
    EXPECT_EQ(plain(docOf("&lt;&gt;&amp;&quot;&apos;&nbsp;&#65;&#x42;")), "<>&\"'\u00A0AB");
    // What is not a tag or an entity stays text; unknown tags vanish.
    EXPECT_EQ(plain(docOf("1 < 2 & 3 > 2 &bogus; <blink>x</blink>")), "1 < 2 & 3 > 2 &bogus; x");
    EXPECT_EQ(plain(docOf("<font size=\"+4\">x</font>")), "x");
    // A signed size is relative to the default size of 12, so plus 4 gives 16.
    EXPECT_EQ(docOf("<font size=\"+4\">x</font>").formatAt(0, base).size, 16);
    EXPECT_EQ(plain(docOf("unclosed <b")), "unclosed <b");
}

TEST(HtmlText, PrintedHtmlReadsBackToTheSameRuns) {
    CharFormat base;
    TextDocument d = docOf(
        "<p align=\"center\">x <b>bold</b> &lt;y&gt;</p><p><font color=\"#00FF00\" size=\"15\"><i>z</i></font></p>"
        "<textformat leftmargin=\"4\" indent=\"8\" leading=\"2\"><li>item</li></textformat><p><a href=\"u\" "
        "target=\"t\"><u>link</u></a></p>");
    // Prints the document and parses the result again; the spans must match in count, start and
    // format, not just the plain text.
    std::string html = toHtml(d, base);
    TextDocument again = docOf(html);
    EXPECT_EQ(plain(again), plain(d));
    ASSERT_EQ(again.spans().size(), d.spans().size());
    for (size_t i = 0; i < d.spans().size(); ++i) {
        EXPECT_EQ(again.spans()[i].begin, d.spans()[i].begin);
        EXPECT_EQ(again.spans()[i].format, d.spans()[i].format) << i;
    }
    // The brackets must be printed escaped, or reparsing would take them for an unknown tag and
    // drop it.
    EXPECT_NE(html.find("&lt;y&gt;"), std::string::npos);
}
