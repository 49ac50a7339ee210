// Whatever a script hands a text field (broken markup, bad bytes, absurd sizes, random keys),
// it lays out and draws without failing.
#include <gtest/gtest.h>

#include <random>

#include "kit/text/TextField.hpp"

using namespace nme;

// Sixty rounds drawn from a fixed seed, so any failure repeats exactly. The only checks are that
// every call returns and that a drawn surface stays within its limits.
TEST(TextRobustness, RandomMarkupAndKeysNeverBreakAField) {
    std::mt19937 rng(12345);
    // These fragments include unclosed tags, cut-off entities and attributes, raw byte sequences,
    // control whitespace, and huge, negative or NaN numbers. Joining them at random splits tags
    // and attribute values mid-way.
    const char* pieces[] = {"<b>",
                            "</b>",
                            "<i>",
                            "<font size=\"",
                            "\" color=\"#",
                            "face=\"_serif\">",
                            "</font>",
                            "<p align=\"justify\">",
                            "</p>",
                            "<br>",
                            "&amp;",
                            "&#",
                            ";",
                            "\xff\xfe",
                            "\xe2\x82",
                            "\xd7\xa9\xd7\x9c",
                            "\xd8\xa8\xd8\xa8",
                            "e\xcc\x81",
                            " ",
                            "\n",
                            "\r",
                            "\t",
                            "word",
                            "<",
                            ">",
                            "\"",
                            "9999999",
                            "-1e308",
                            "nan",
                            "<a href=",
                            "<textformat leading=\"1e300\">"};
    for (int round = 0; round < 60; ++round) {
        std::string html;
        // n runs from 0 to 39, so some rounds set an empty htmlText.
        const int n = int(rng() % 40);
        for (int i = 0; i < n; ++i) html += pieces[rng() % std::size(pieces)];
        auto t = rt::make<TextField>();
        t->set_wordWrap(rng() % 2);
        t->set_autoSize(rng() % 2 ? "left" : "none");
        t->set_type("input");
        t->set_multiline(true);
        t->set_htmlText(rt::String(html));
        // Width 0 is among the values, so layout also sees a field with no room at all.
        t->set_width(double(rng() % 300));
        auto f = rt::make<TextFormat>();
        // One round in three gets a size of 1e12, and the rest get 0 to 39, 0 included.
        f->size = (rng() % 3 == 0) ? rt::Dynamic(1e12) : rt::Dynamic(int(rng() % 40));
        f->letterSpacing = rt::Dynamic(std::nan(""));
        // Begin runs from -2 to 7 and end from -2 to 17, so ranges can be negative, reversed or
        // past the text.
        t->setTextFormat(f, int(rng() % 10) - 2, int(rng() % 20) - 2);
        for (int k = 0; k < 20; ++k) {
            const int keys[] = {8, 13, 35, 36, 37, 38, 39, 40, 46, 65};
            // Twenty random presses from a fixed set of codes, with the two trailing flags random
            // and the last one true about one time in four.
            t->onKeyDown(keys[rng() % std::size(keys)], 0, rng() % 2, rng() % 4 == 0);
            // About one press in three is followed by a random fragment typed as text, so edits
            // land in the middle of odd markup.
            if (rng() % 3 == 0) t->onTextInput(rt::String(pieces[rng() % std::size(pieces)]));
        }
        // Points go up to 199 on each axis, which can lie outside a field narrowed to almost
        // nothing.
        t->getCharIndexAtPoint(double(rng() % 200), double(rng() % 200));
        for (int line = 0; line < t->get_numLines(); ++line) t->getLineText(line);
        // Scales are 0.5, 1.5, 2.5 or 3.5; a null image means nothing was drawn and is accepted.
        const ContentImage* img = t->contentImage(double(rng() % 4) + 0.5, 1);
        if (img) {
            EXPECT_LE(img->surface->width, TextField::kMaxSurfaceSide + 1);
            EXPECT_LE(img->surface->height, TextField::kMaxSurfaceSide + 1);
        }
        (void)t->get_htmlText();
    }
}

// At scale 4, a box of 1e9 by 1e9 asks for 4e9 pixels a side. The image must instead stay near
// kMaxSurfacePixels, with 1% slack, and report a scale below 1.
TEST(TextRobustness, HugeBoxesDrawAtALowerResolution) {
    auto t = rt::make<TextField>();
    t->set_width(1e9);
    t->set_height(1e9);
    t->set_text("big");
    const ContentImage* img = t->contentImage(4, 4);
    ASSERT_TRUE(img);
    // The product is taken in double so that width times height cannot overflow an int.
    EXPECT_LE(double(img->surface->width) * img->surface->height, TextField::kMaxSurfacePixels * 1.01);
    EXPECT_LT(img->scaleX, 1);
}
