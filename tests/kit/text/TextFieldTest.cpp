// TextField on the display list: metrics, autoSize, lines, htmlText, scrolling, the content
// hook, and input driven through the stage's input router.
#include <gtest/gtest.h>

#include "kit/ui/Keyboard.hpp"

#include "TextTestSupport.hpp"
#include "kit/desktop/Clipboard.hpp"
#include "kit/display/InputRouter.hpp"
#include "kit/display/Stage.hpp"
#include "kit/events/MouseEvent.hpp"
#include "kit/events/TextEvent.hpp"
#include "kit/render/PixelCheck.hpp"
#include "kit/text/TextField.hpp"
#include "kit/utils/PollTimer.hpp"
#include "runtime/core/Class.hpp"
#include "runtime/core/Convert.hpp"
#include "runtime/core/Function.hpp"

using namespace nme;

namespace {

// Builds a TextFormat with only the font, size and colour filled in. Every other field keeps
// whatever `rt::make<TextFormat>()` gives it.
rt::Ref<TextFormat> formatOf(const char* font, double size, int color) {
    auto f = rt::make<TextFormat>();
    f->font = font;
    f->size = size;
    f->color = color;
    return f;
}

using texttest::listener;

// A stage with one input field in focus, and the router that feeds it.
struct InputFixture {
    // The stage is 200 by 100, and the field keeps its default 100 by 100 box, so the whole field
    // lies on the stage at its origin.
    rt::Ref<Stage> stage = rt::make<Stage>(200, 100);
    rt::Ref<TextField> field = rt::make<TextField>();
    // Members initialise in declaration order, so `stage` is already made when the router binds to
    // `*stage`. Moving `router` above `stage` would bind it to an empty Ref.
    InputRouter router{*stage};
    std::vector<std::string> events;
    // Makes the field an input field, puts it on the stage and focuses it, so that text and keys
    // sent through the router reach it. Both `change` and `textInput` are logged into one vector
    // so tests can check their relative order.
    InputFixture() {
        field->set_type("input");
        stage->addChild(field);
        stage->set_focus(field);
        for (const char* type : {"change", "textInput"}) {
            // The listener captures `this`, so the fixture must stay where it was built for as
            // long as the field can fire. A copy would share the same field but leave the listener
            // writing into the original's `events`.
            field->addEventListener(rt::String(type), listener([this](Event& e) {
                                        // Each logged entry is the event type, plus ":" and the
                                        // text for a TextEvent. Typing "helo" therefore logs
                                        // "textInput:helo" and then "change".
                                        std::string line = e.type.str();
                                        if (auto* t = dynamic_cast<TextEvent*>(&e)) line += ":" + t->text.str();
                                        events.push_back(line);
                                    }));
        }
    }
    // Text goes through the router rather than straight to the field, so the stage's focus decides
    // which field receives it.
    void type(const char* s) { router.textInput(rt::String(s)); }
    // Sends a key down and then a key up with the same modifiers, which makes one full press;
    // `key(key::A, false, true)` is Ctrl+A.
    void key(int code, bool shift = false, bool ctrl = false) {
        InputModifiers mods;
        mods.shift = shift;
        mods.ctrl = ctrl;
        router.key(true, code, 0, 0, mods);
        router.key(false, code, 0, 0, mods);
    }
    std::string text() { return field->get_text().str(); }
};

}  // namespace

// A new field has a 100 by 100 box, type "dynamic", one line and zero text width even with no
// text. Appending text widens the text but never the box unless autoSize is set.
TEST(TextField, DefaultsAndMetrics) {
    auto t = rt::make<TextField>();
    EXPECT_EQ(t->get_width(), 100);
    EXPECT_EQ(t->get_height(), 100);
    EXPECT_EQ(t->get_type(), "dynamic");
    EXPECT_EQ(t->get_numLines(), 1);
    EXPECT_EQ(t->get_textWidth(), 0);
    t->set_text("Hello");
    const double hello = t->get_textWidth();
    EXPECT_GT(hello, 20);
    t->appendText(" world");
    EXPECT_GT(t->get_textWidth(), hello + 20);
    EXPECT_EQ(t->get_text(), "Hello world");
    EXPECT_EQ(t->get_length(), 11);
    EXPECT_EQ(t->get_width(), 100);  // no autoSize: the box stays
}

// With autoSize "left", width becomes ceil(textWidth) + 4 and height becomes ceil(textHeight) + 4.
// For example, a text width of 150.2 gives a width of 155.
TEST(TextField, AutoSizeFitsTheBoxToTheText) {
    auto t = rt::make<TextField>();
    t->set_autoSize("left");
    t->set_defaultTextFormat(formatOf("_sans", 12, 0));
    t->set_text("A somewhat longer line of text than the box");
    EXPECT_NEAR(t->get_width(), std::ceil(t->get_textWidth()) + 4, 1e-9);
    EXPECT_GT(t->get_width(), 150);
    EXPECT_NEAR(t->get_height(), std::ceil(t->get_textHeight()) + 4, 1e-9);
    EXPECT_LT(t->get_height(), 25);
    // Right keeps the right edge where it was.
    auto r = rt::make<TextField>();
    // The default width is 100, so the right edge starts at 300 + 100 = 400. Because "abc" is
    // narrower than 100, keeping the edge at 400 means x moves right.
    r->set_x(300);
    r->set_autoSize("right");
    r->set_text("abc");
    EXPECT_NEAR(r->get_x() + r->get_width(), 400, 1e-9);
    // With word wrap only the height follows the text.
    auto w = rt::make<TextField>();
    w->set_wordWrap(true);
    w->set_autoSize("left");
    w->set_text("one two three four five six seven eight nine ten");
    // Word wrap pins the width at its default 100. Only the height grows with the wrapped lines.
    EXPECT_EQ(w->get_width(), 100);
    EXPECT_GE(w->get_numLines(), 3);
    EXPECT_NEAR(w->get_height(), std::ceil(w->get_textHeight()) + 4, 1e-9);
}

TEST(TextField, LinesTextAndMetrics) {
    auto t = rt::make<TextField>();
    t->set_wordWrap(true);
    t->set_width(80);
    // In "one two three four\nfive", the text before "five" is 3+1+3+1+5+1+4+1 = 19 characters,
    // newline included. That is why the last line's offset is 19.
    t->set_text("one two three four\nfive");
    const int n = t->get_numLines();
    ASSERT_GE(n, 3);
    EXPECT_EQ(t->getLineText(0), "one two ");
    EXPECT_EQ(t->getLineText(n - 1), "five");
    EXPECT_EQ(t->getLineOffset(n - 1), 19);
    EXPECT_EQ(t->getLineIndexOfChar(19), n - 1);
    // Line indices past the last line, or below zero, throw rather than clamp.
    EXPECT_ANY_THROW(t->getLineText(n));
    EXPECT_ANY_THROW(t->getLineMetrics(-1));
    auto m = t->getLineMetrics(0);
    EXPECT_NEAR(m->ascent + m->descent, m->height, 1e-9);
    EXPECT_GT(m->width, 10);
    auto box = t->getCharBoundaries(1);
    ASSERT_TRUE(box);
    EXPECT_EQ(t->getCharIndexAtPoint(box->x + box->width / 2, box->y + box->height / 2), 1);
    EXPECT_EQ(t->getCharIndexAtPoint(-5, -5), -1);
    EXPECT_FALSE(t->getCharBoundaries(100));
    // Index 21 lies in "five", whose paragraph starts at 19. A paragraph length counts its
    // newline, so "one two three four\n" is 19, while "five" has no newline and is 4. Index 99 is
    // past the 23-character text and gives -1.
    EXPECT_EQ(t->getFirstCharInParagraph(21), 19);
    EXPECT_EQ(t->getParagraphLength(3), 19);  // "one two three four\n"
    EXPECT_EQ(t->getParagraphLength(20), 4);
    EXPECT_EQ(t->getParagraphLength(99), -1);
}

TEST(TextField, HtmlTextSetsFormatsAndTextStripsTags) {
    auto t = rt::make<TextField>();
    // After tags are stripped and &amp; is decoded, the text reads "x bold red & more". Range 2..6
    // is "bold", 7..10 is "red", and 0..6 mixes plain with bold.
    t->set_htmlText("<p align=\"right\">x <b>bold</b> <font color=\"#ff0000\">red</font> &amp; more</p>");
    EXPECT_EQ(t->get_text(), "x bold red & more");
    EXPECT_EQ(t->getTextFormat(2, 6)->bold.asBool(), true);
    // A property that differs across the asked range comes back null rather than as either value.
    EXPECT_TRUE(t->getTextFormat(0, 6)->bold.isNull());  // mixed
    EXPECT_EQ(t->getTextFormat(7, 10)->color.asInt(), 0xFF0000);
    EXPECT_EQ(t->getTextFormat()->align.asString(), "right");
    auto again = rt::make<TextField>();
    // Feeding get_htmlText back into a new field must give the same text and the same colour on
    // "red", so the produced markup holds the formats.
    again->set_htmlText(t->get_htmlText());
    EXPECT_EQ(again->get_text(), t->get_text());
    EXPECT_EQ(again->getTextFormat(7, 10)->color.asInt(), 0xFF0000);
    // setTextFormat over a range, and the text setter resets to the default format.
    auto italic = rt::make<TextFormat>();
    italic->italic = true;
    // Italic applies to character 0 only; character 1 keeps its earlier format.
    t->setTextFormat(italic, 0, 1);
    EXPECT_TRUE(t->getTextFormat(0, 1)->italic.asBool());
    EXPECT_FALSE(t->getTextFormat(1, 2)->italic.asBool());
    // Setting plain text drops the bold from the html, and the field's format falls back to the
    // default.
    t->set_text("plain");
    EXPECT_FALSE(t->getTextFormat()->bold.asBool());
    t->set_textColor(0x00FF00);
    EXPECT_EQ(t->getTextFormat()->color.asInt(), 0x00FF00);
}

TEST(TextField, ScrollingFollowsLines) {
    auto t = rt::make<TextField>();
    t->set_height(40);
    t->set_text("1\n2\n3\n4\n5\n6\n7\n8");
    EXPECT_EQ(t->get_scrollV(), 1);
    EXPECT_EQ(t->get_bottomScrollV(), 2);  // two lines of about 14 pixels fit in 36
    EXPECT_EQ(t->get_maxScrollV(), 7);
    // Out-of-range scrollV clamps to maxScrollV. At 7, the bottom visible line is 8.
    t->set_scrollV(100);
    EXPECT_EQ(t->get_scrollV(), 7);
    EXPECT_EQ(t->get_bottomScrollV(), 8);
    EXPECT_EQ(t->get_maxScrollH(), 0);
    // Sixty 'w' characters overflow the 100-pixel width, which gives a positive horizontal scroll
    // range. The lines above fit, so it was 0.
    t->set_text(rt::String(std::string(60, 'w')));
    EXPECT_GT(t->get_maxScrollH(), 0);
    t->set_scrollH(10);
    EXPECT_EQ(t->get_scrollH(), 10);
}

TEST(TextField, ContentHookRedrawsOnlyOnChange) {
    auto t = rt::make<TextField>();
    t->set_text("Hi");
    // Hit testing uses the whole 100 by 100 box, not just the ink of "Hi". So (99, 99) hits and
    // (101, 50) misses.
    EXPECT_TRUE(t->contentHitTest(99, 99));
    EXPECT_FALSE(t->contentHitTest(101, 50));
    geom::Box b = t->contentBounds();
    EXPECT_EQ(b.width, 100);
    const uint64_t v = t->contentVersion();
    // At scale 2 the image is 2 × 100 = 200 pixels wide. Asking again at the same scale reuses it,
    // so rasterCount stays at 1.
    const ContentImage* img = t->contentImage(2, 2);
    ASSERT_TRUE(img);
    EXPECT_EQ(img->surface->width, 200);
    EXPECT_EQ(img->scaleX, 2);
    t->contentImage(2, 2);
    EXPECT_EQ(t->rasterCount(), 1u);
    t->contentImage(1, 1);  // another scale draws again
    EXPECT_EQ(t->rasterCount(), 2u);
    // A text change bumps contentVersion, and the next image request draws again, which takes the
    // count to 3.
    t->set_text("Ho");
    EXPECT_NE(t->contentVersion(), v);
    t->contentImage(1, 1);
    EXPECT_EQ(t->rasterCount(), 3u);
}

TEST(TextField, RendersTextBorderAndBackground) {
    auto t = rt::make<TextField>();
    t->set_width(64);
    t->set_height(24);
    t->set_background(true);
    t->set_backgroundColor(0xFFFFFF);
    t->set_border(true);
    t->set_borderColor(0x0000FF);
    t->set_defaultTextFormat(formatOf("_sans", 14, 0x303030));
    t->set_text("Hello");
    const ContentImage* img = t->contentImage(1, 1);
    ASSERT_TRUE(img);
    // Pixel (0, 0) lies on the border and (40, 20) lies inside it on the background, away from the
    // text.
    EXPECT_EQ(img->surface->at(0, 0), 0xFF0000FFu);  // border
    EXPECT_EQ(img->surface->at(40, 20), 0xFFFFFFFFu);  // background
    nme::test::expectMatchesReference(*img->surface, "field-hello", 24);
}

// The field is reached only through reflection, by class name, so a field set by name must go
// through the same setters as direct calls.
TEST(TextField, ReflectionReachesTheBoxAndMethods) {
    rt::Class* c = rt::Class::resolve("nme.text.TextField");
    ASSERT_NE(c, nullptr);
    rt::Dynamic made = c->construct({});
    auto* t = made.as<TextField>();
    ASSERT_NE(t, nullptr);
    // Setting "width" by name resizes the box rather than scaling the object, so scaleX stays 1
    // while width reads back as 250.
    t->setField(rt::String("width"), rt::Dynamic(250), true);
    EXPECT_EQ(t->get_scaleX(), 1);  // the box grows, not the scale
    EXPECT_EQ(t->getField(rt::String("width"), true).asFloat(), 250);
    t->setField(rt::String("text"), rt::Dynamic("abc"), true);
    const rt::Member* m = c->findMember("setTextFormat");
    ASSERT_NE(m, nullptr);
    auto bold = rt::make<TextFormat>();
    bold->bold = true;
    std::vector<rt::Dynamic> args{rt::Dynamic(bold)};
    // The member is invoked with only the format argument, so begin and end take their defaults
    // and the bold covers all three characters.
    m->invoke(*m, t, args);  // begin and end left out: the whole text
    EXPECT_TRUE(t->getTextFormat(0, 3)->bold.asBool());
}

TEST(TextField, InputTypingEditsAndReports) {
    InputFixture f;
    f.type("helo");
    // After "helo" the caret is at 4. LEFT moves it to 3, so "l" goes in before the "o" and the
    // caret ends at 4. Backspace then removes the character before it.
    f.key(key::LEFT);
    f.type("l");
    EXPECT_EQ(f.text(), "hello");
    EXPECT_EQ(f.field->get_caretIndex(), 4);
    f.key(key::BACKSPACE);
    EXPECT_EQ(f.text(), "helo");
    ASSERT_GE(f.events.size(), 4u);
    EXPECT_EQ(f.events[0], "textInput:helo");
    EXPECT_EQ(f.events[1], "change");
    EXPECT_EQ(f.events.back(), "change");
    // Selection replaced by typing; Ctrl+A selects all.
    f.field->setSelection(1, 3);
    f.type("X");
    EXPECT_EQ(f.text(), "hXo");
    f.key(key::A, false, true);
    EXPECT_EQ(f.field->get_selectionBeginIndex(), 0);
    EXPECT_EQ(f.field->get_selectionEndIndex(), 3);
    f.type("new");
    EXPECT_EQ(f.text(), "new");
    // Enter is ignored while multiline is off. Once it is on, Enter adds "\n", and the trailing
    // empty line counts, making two lines.
    f.key(key::ENTER);  // not multiline
    EXPECT_EQ(f.text(), "new");
    f.field->set_multiline(true);
    f.key(key::ENTER);
    EXPECT_EQ(f.text(), "new\n");
    EXPECT_EQ(f.field->get_numLines(), 2);
}

TEST(TextField, InputHonoursMaxCharsRestrictAndType) {
    InputFixture f;
    f.field->set_maxChars(4);
    f.field->set_restrict("0-9");
    // The restrict filter drops the letters and maxChars stops at four digits, so "5" is dropped
    // as well, giving "1234".
    f.type("1a2b3c4d5");
    EXPECT_EQ(f.text(), "1234");
    const size_t changes = f.events.size();
    f.type("6");  // full: nothing changes, no change event
    EXPECT_EQ(f.text(), "1234");
    // A full field still dispatches textInput, but since the text did not change no change event
    // follows.
    EXPECT_EQ(f.events.size(), changes + 1);  // only the textInput event
    // A dynamic field ignores both typing and backspace, so the text stays "1234".
    f.field->set_type("dynamic");
    f.field->set_maxChars(0);
    f.type("7");
    f.key(key::BACKSPACE);
    EXPECT_EQ(f.text(), "1234");
    // A textInput listener that prevents the default keeps the text out.
    f.field->set_type("input");
    // This listener is added on top of the fixture's own, and its preventDefault alone keeps "8"
    // out.
    f.field->addEventListener(rt::String("textInput"), listener([](Event& e) { e.preventDefault(); }));
    f.type("8");
    EXPECT_EQ(f.text(), "1234");
}

TEST(TextField, PasswordFieldsShowStarsButKeepTheText) {
    auto t = rt::make<TextField>();
    t->set_text("iiii");
    const double narrow = t->get_textWidth();
    t->set_displayAsPassword(true);
    // Width is measured on the stars shown, not the stored characters, so "iiii" grows wider while
    // get_text still returns it.
    EXPECT_GT(t->get_textWidth(), narrow);  // '*' is wider than 'i'
    EXPECT_EQ(t->get_text(), "iiii");
    // The secret never reaches the clipboard.
    Clipboard::generalClipboard()->set_text("before");
    t->setSelection(0, 4);
    t->onKeyDown(key::C, 0, false, true);
    t->onKeyDown(key::X, 0, false, true);
    EXPECT_EQ(Clipboard::generalClipboard()->get_text(), "before");
}

TEST(TextField, EventLinksDispatchLinkEventsOthersGoToTheOpener) {
    auto stage = rt::make<Stage>(200, 100);
    auto t = rt::make<TextField>();
    stage->addChild(t);
    // "one" links to an event: href and "two" to an ordinary URL with a target.
    t->set_htmlText("<a href=\"event:hello\">one</a> <a href=\"http://x.test/\" target=\"_blank\">two</a>");
    std::vector<std::string> got;
    t->addEventListener(rt::String("link"),
                        listener([&](Event& e) { got.push_back(dynamic_cast<TextEvent&>(e).text.str()); }));
    std::string opened;
    const auto desktopOpener = TextField::linkOpener();
    // `linkOpener()` returns an assignable opener. The test saves it, puts in a recorder, and
    // restores it at the end so that later tests get the saved one.
    TextField::linkOpener() = [&](const rt::String& url, const rt::String& target) {
        opened = url.str() + " " + target.str();
    };
    InputRouter router(*stage);
    // Clicks one pixel right and two down from a character's box corner so the press lands inside
    // the character. The field sits at the stage origin, so field coordinates are stage
    // coordinates.
    auto clickAt = [&](int index) {
        auto b = t->getCharBoundaries(index);
        router.mouseButton(InputRouter::Left, true, b->x + 1, b->y + 2);
        router.mouseButton(InputRouter::Left, false, b->x + 1, b->y + 2);
    };
    // Index 1 is in "one" and index 5 in "two" (o0 n1 e2, space 3, t4 w5). Only the event: link
    // dispatches a `link` event, carrying the text after "event:". The other link goes to the
    // opener as url and target.
    clickAt(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], "hello");
    clickAt(5);
    EXPECT_EQ(opened, "http://x.test/ _blank");
    EXPECT_EQ(got.size(), 1u);
    TextField::linkOpener() = desktopOpener;
}

TEST(TextField, TabsBulletsAndMouseSelection) {
    auto t = rt::make<TextField>();
    t->set_text("a\tb");
    auto b = t->getCharBoundaries(2);
    // 'b' at index 2 follows the tab. With size-12 text, four ems is 48, and the field is offset
    // by 2, so 'b' lands at 2 + 48. A custom stop of 30 moves it to 32.
    EXPECT_NEAR(b->x, 2 + 48, 0.5);  // default stops every four ems
    auto stops = rt::make<TextFormat>();
    stops->tabStops = rt::toDynamic(std::vector<int>{30});
    t->setTextFormat(stops);
    EXPECT_NEAR(t->getCharBoundaries(2)->x, 2 + 30, 0.5);
    auto bullet = rt::make<TextFormat>();
    bullet->bullet = true;
    auto list = rt::make<TextField>();
    list->set_text("item");
    const double plainX = list->getCharBoundaries(0)->x;
    list->setTextFormat(bullet);
    // A bullet shifts the text right by more than 10 and adds one glyph of its own. That gives 5
    // glyphs for "item".
    EXPECT_GT(list->getCharBoundaries(0)->x, plainX + 10);
    EXPECT_EQ(list->layout().glyphs.size(), 5u);  // the bullet and four letters
    // Dragging with the mouse selects.
    auto stage = rt::make<Stage>(200, 100);
    auto f = rt::make<TextField>();
    f->set_text("select me");
    stage->addChild(f);
    InputRouter router(*stage);
    auto from = f->getCharBoundaries(0), to = f->getCharBoundaries(6);
    // A press at character 0, a move to character 6 and a release select the range 0..6. The
    // selection end is the character under the release point.
    router.mouseButton(InputRouter::Left, true, from->x, from->y + 2);
    router.mouseMove(to->x, to->y + 2);
    router.mouseButton(InputRouter::Left, false, to->x, to->y + 2);
    EXPECT_EQ(f->get_selectionBeginIndex(), 0);
    EXPECT_EQ(f->get_selectionEndIndex(), 6);
}

TEST(TextField, TheCaretStaysInViewAndTheWheelScrolls) {
    InputFixture f;
    f.field->set_width(40);
    // The text overflows the 40-pixel field. scrollH grows so that the last typed character still
    // ends within 40, and HOME brings the caret back to the start, scrolling back to 0.
    f.type("a fairly long line of typed text");
    EXPECT_GT(f.field->get_scrollH(), 0);
    auto caret = f.field->getCharBoundaries(f.field->get_caretIndex() - 1);
    EXPECT_LE(caret->x + caret->width, 40);
    f.key(key::HOME);
    EXPECT_EQ(f.field->get_scrollH(), 0);
    auto lines = rt::make<TextField>();
    lines->set_height(40);
    lines->set_text("1\n2\n3\n4\n5\n6");
    int scrolled = 0;
    lines->addEventListener(rt::String("scroll"), listener([&](Event&) { ++scrolled; }));
    // This wheel event moves scrollV from 1 to 3 and dispatches exactly one scroll event.
    lines->dispatchEvent(
        rt::make<MouseEvent>(rt::String("mouseWheel"), true, false, 5, 5, nullptr, false, false, false, false, -2));
    EXPECT_EQ(lines->get_scrollV(), 3);
    EXPECT_EQ(scrolled, 1);
}

TEST(TextField, TheCaretBlinksOnlyInAFocusedInputField) {
    double now = 1000;
    // A settable clock drives the blink, so advancing `now` toggles the caret without waiting. It
    // must be reset to nullptr at the end so later tests use the real clock.
    PollTimer::setClock([&now] { return now; });
    InputFixture f;
    f.type("x");
    const uint64_t v = f.field->contentVersion();
    now += 100;
    // 100 ms after typing the caret is still in its shown phase, so the version is unchanged. By
    // 600 ms it has flipped to hidden.
    EXPECT_EQ(f.field->contentVersion(), v);  // still in the shown half
    now += 500;
    const uint64_t hidden = f.field->contentVersion();
    EXPECT_NE(hidden, v);
    // Typing restarts the blink in the shown phase.
    f.type("y");  // typing shows the caret again at once
    now += 100;
    const uint64_t shown = f.field->contentVersion();
    f.stage->set_focus(nullptr);
    now += 2000;
    // Without focus the caret stops blinking. Over 2000 ms only the focus change bumps the
    // version, by exactly one.
    EXPECT_EQ(f.field->contentVersion(), shown + 1);  // only the focus change, no blinking
    PollTimer::setClock(nullptr);
}

TEST(TextField, TheRenderedPictureBlinksWithTheCaret) {
    // The renderer asks only for the picture, so the picture itself must follow the blink.
    double now = 1000;
    PollTimer::setClock([&now] { return now; });
    InputFixture f;
    f.type("x");
    // At 1000 the caret is shown, at 1600 hidden, and at 2130 shown again. The image version must
    // change at each flip even though no text changed.
    const uint64_t shown = f.field->contentImage(1, 1)->version;
    now += 600;
    const uint64_t hidden = f.field->contentImage(1, 1)->version;
    now += 530;
    EXPECT_NE(hidden, shown);
    EXPECT_NE(f.field->contentImage(1, 1)->version, hidden);
    PollTimer::setClock(nullptr);
}
