/*
 * Checks the system, capabilities, clipboard, multitouch, accelerometer and mouse classes as a
 * headless Linux run sees them. Much of this goes through reflection under their nme.* names, so
 * both the C++ statics and their registration are covered. The clipboard keeps text within the
 * process, and the mouse cursor takes only known shapes.
 */
#include <gtest/gtest.h>

#include "kit/desktop/Clipboard.hpp"
#include "kit/system/Capabilities.hpp"
#include "kit/system/System.hpp"
#include "kit/ui/Mouse.hpp"
#include "runtime/core/Reflect.hpp"
#include "runtime/core/Type.hpp"
#include "support/ThrownText.hpp"

using namespace nme;

namespace {

// Reads a static field by class name through reflection. An unknown class fails the current test
// and yields an empty Dynamic, so the later checks fail instead of crashing.
rt::Dynamic statics(const char* cls, const char* name) {
    rt::Class* c = rt::Type::resolveClass(cls);
    EXPECT_NE(c, nullptr) << cls;
    return c ? rt::Reflect::field(rt::Dynamic(c), name) : rt::Dynamic();
}

}  // namespace

TEST(Capabilities, LanguageOfLocaleNames) {
    const std::pair<const char*, const char*> cases[] = {
        {"de_AT.UTF-8", "de"},
        {"zh_CN.UTF-8", "zh-CN"},
        {"pt_BR", "pt-BR"},
        {"C", "en"},
        {"POSIX", "en"},
        {"fr", "fr"},
        {"", "en"},
        {"en_GB@euro", "en"},
    };
    // In these cases the territory is kept only for zh and pt, encoding and @modifier parts are
    // dropped, and C, POSIX or an empty name give en.
    for (const auto& [locale, lang] : cases) EXPECT_EQ(languageOfLocale(locale).str(), lang) << locale;
}

TEST(Capabilities, HeadlessFiguresAndPlayerFacts) {
    EXPECT_EQ(statics("nme.system.Capabilities", "screenDPI").asFloat(), 96);
    EXPECT_GT(statics("nme.system.Capabilities", "screenResolutionX").asFloat(), 0);
    EXPECT_EQ(statics("nme.system.Capabilities", "pixelAspectRatio").asFloat(), 1);
    EXPECT_EQ(rt::toString(statics("nme.system.Capabilities", "os")).str().substr(0, 5), "Linux");
    EXPECT_EQ(rt::toString(statics("nme.system.Capabilities", "version")).str().substr(0, 4), "LNX ");
    EXPECT_FALSE(rt::toString(statics("nme.system.Capabilities", "playerType")).str().empty());
}

TEST(SystemClass, MemoryAndExitHook) {
    EXPECT_GT(System::totalMemory(), 1e5);
    System::gc();
    int got = -1;
    System::exitHook() = [&](int code) { got = code; };
    // exit is called by reflection with the argument array [3]. The hook takes the place of ending
    // the process, so the test goes on and sees the code.
    rt::Reflect::callMethod(rt::Dynamic(rt::Type::resolveClass("nme.system.System")), rt::Dynamic(rt::String("exit")),
                            rt::Dynamic(rt::make<rt::Array>(std::vector<rt::Dynamic>{3})));
    EXPECT_EQ(got, 3);
    // Clearing the hook keeps later calls away from a lambda that refers to this test's local got.
    System::exitHook() = nullptr;
}

TEST(Clipboard, KeepsTextInProcessWithoutADesktop) {
    auto c = Clipboard::generalClipboard();
    c->clear();
    EXPECT_FALSE(c->hasFormat("air:text"));
    c->set_text("copied \xe2\x9c\x93");
    EXPECT_EQ(c->get_text().str(), "copied \xe2\x9c\x93");
    EXPECT_TRUE(c->hasFormat("air:text"));
    EXPECT_EQ(c->get_formats()->length(), 1u);
    c->clearData("air:text");
    EXPECT_FALSE(c->hasFormat("air:text"));
}

TEST(InputDevices, NoTouchNoAccelerometerAndACursorOfTheKnownShapes) {
    EXPECT_FALSE(statics("nme.ui.Multitouch", "supportsTouchEvents").asBool());
    EXPECT_EQ(statics("nme.ui.Multitouch", "maxTouchPoints").asInt(), 0);
    EXPECT_EQ(rt::toString(statics("nme.ui.Multitouch", "inputMode")).str(), "TOUCH_POINT");
    EXPECT_FALSE(statics("nme.sensors.Accelerometer", "isSupported").asBool());

    Mouse::hide();
    EXPECT_FALSE(Mouse::visible());
    Mouse::show();
    EXPECT_TRUE(Mouse::visible());
    Mouse::set_cursor("hand");
    EXPECT_EQ(Mouse::get_cursor().str(), "hand");
    EXPECT_EQ(thrownText([] { Mouse::set_cursor("spinner"); }),
              "Error #2008: Parameter cursor must be one of the accepted values.");
    // A refused cursor leaves the previous one in place.
    EXPECT_EQ(Mouse::get_cursor().str(), "hand");
    // Writing the static field by reflection is seen by a reflective read of the same field.
    rt::Reflect::setField(rt::Dynamic(rt::Type::resolveClass("nme.ui.Mouse")), "cursor",
                          rt::Dynamic(rt::String("ibeam")));
    EXPECT_EQ(rt::toString(statics("nme.ui.Mouse", "cursor")).str(), "ibeam");
}
