// An input field in a headless run of the kit's loop: a click gives it the focus, injected text
// and keys edit it through the window's event queue, and the snapshot shows the result.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "../TextTestSupport.hpp"
#include "kit/app/InputInjection.hpp"
#include "kit/app/Lib.hpp"
#include "kit/raster/ImageCodec.hpp"
#include "kit/text/TextField.hpp"
#include "kit/ui/Keyboard.hpp"

using namespace nme;

// The KESTRIN_ variables must be set before Lib::create reads them: no window, a virtual clock,
// eight frames, and the last frame written to the snapshot file.
TEST(TextInputRun, InjectedTextAndKeysEditTheFocusedField) {
    const std::string snapshot = testing::TempDir() + "text-input-run.png";
    setenv("KESTRIN_HEADLESS", "1", 1);
    setenv("KESTRIN_VIRTUAL_CLOCK", "1", 1);
    setenv("KESTRIN_FRAMES", "8", 1);
    setenv("KESTRIN_SNAPSHOT", snapshot.c_str(), 1);
    // This makes Lib::create return, so the checks after it still run.
    Lib::setExitAtEnd(false);
    rt::Ref<TextField> field;
    std::string log;
    // Runs inside Lib::create. It captures field and log by reference, and both outlive the run.
    auto onLoaded = rt::makeFunction(0, [&](rt::Args) {
        field = rt::make<TextField>();
        field->set_type("input");
        field->set_border(true);
        field->set_width(120);
        field->set_height(24);
        field->set_x(4);
        field->set_y(4);
        Lib::get_current()->addChild(field);
        for (const char* type : {"focusIn", "change", "textInput"})
            field->addEventListener(rt::String(type),
                                    texttest::listener([&log](Event& e) { log += e.type.str() + " "; }));
        // (20, 12) lies inside the field's box from (4, 4) to (124, 28), so the press and release
        // give it the focus.
        inject::mouseButton(0, true, 20, 12);
        inject::mouseButton(0, false, 20, 12);
        // The edits trace as follows: "Hellp", then Backspace gives "Hell", "o" gives "Hello",
        // Home puts the caret at 0, and ">" gives ">Hello" with the caret at 1.
        inject::text("Hellp");
        inject::key(true, key::BACKSPACE);
        inject::key(false, key::BACKSPACE);
        inject::text("o");
        inject::key(true, key::HOME);
        inject::text(">");
        return rt::Dynamic();
    });
    EXPECT_EQ(Lib::create(rt::Dynamic(onLoaded), 160, 32, 30, 0xffffff, Lib::RESIZABLE, rt::String("text"),
                          rt::Dynamic(), rt::Dynamic()),
              0);
    ASSERT_TRUE(field);
    EXPECT_EQ(field->get_text(), ">Hello");
    EXPECT_EQ(field->get_caretIndex(), 1);
    // The click gives focusIn. Each injected text gives textInput and then change, and the
    // Backspace gives a change alone.
    EXPECT_EQ(log, "focusIn textInput change change textInput change textInput change ");

    std::ifstream in(snapshot, std::ios::binary);
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    Surface frame;
    std::string error;
    ASSERT_TRUE(decodePng(bytes.data(), bytes.size(), frame, error)) << error;
    // Counts pixels in the field's text area whose byte at bits 8–15 is below 100, which is dark
    // on the white background.
    int ink = 0;
    for (int y = 8; y < 26; ++y)
        for (int x = 8; x < 60; ++x) ink += ((frame.at(x, y) >> 8) & 0xFF) < 100;
    EXPECT_GT(ink, 20);  // the typed letters are in the frame
}
