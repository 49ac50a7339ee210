// Fonts registered from files, bytes and by name; the registry under several threads.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

#include "kit/text/Font.hpp"
#include "kit/text/FontRegistry.hpp"
#include "kit/text/SystemFonts.hpp"
#include "kit/text/TextConstants.hpp"
#include "kit/text/TextField.hpp"
#include "kit/text/TextLayout.hpp"
#include "kit/utils/ByteArray.hpp"
#include "runtime/core/Class.hpp"
#include "runtime/core/Error.hpp"
#include "runtime/io/Bytes.hpp"

using namespace nme;

namespace {

std::vector<uint8_t> fontBytes(const char* file) {
    std::ifstream in(text::FontRegistry::deviceFontDir() + "/" + file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

rt::Ref<Font> fontNamed(const char* name, bool bold = false) {
    return rt::make<Font>(rt::String(name), fontStyleValue(bold, false), rt::Dynamic());
}

bool listed(const char* family, bool device) {
    auto fonts = Font::enumerateFonts(device);
    for (const auto& f : fonts->items())
        if (f.as<Font>()->get_fontName() == family) return true;
    return false;
}

}  // namespace

TEST(FontRegistry, FontDataIsFoundByTheFontsName) {
    auto& reg = text::FontRegistry::instance();
    const auto serif = fontBytes("DejaVuSerif.ttf");
    ASSERT_GT(serif.size(), 1000u);
    auto bytes = rt::make<ByteArray>(serif.data(), serif.size());
    auto font = fontNamed("Storybook");
    EXPECT_EQ(reg.resolve("Storybook", false, false).face->family(), "DejaVu Sans");  // not yet: fallback
    Font::registerFontData(font, bytes);
    EXPECT_EQ(reg.resolve("storybook", false, false).face->family(), "DejaVu Serif");
    EXPECT_TRUE(listed("Storybook", false));
    EXPECT_FALSE(listed("_sans", false));
    EXPECT_TRUE(listed("_sans", true));
    int sansStyles = 0;
    auto all = Font::enumerateFonts(true);
    for (const auto& f : all->items()) sansStyles += f.as<Font>()->get_fontName() == "_sans";
    EXPECT_EQ(sansStyles, 4);  // regular, bold, oblique and bold oblique
    Font::unregisterFontData(font);
    EXPECT_EQ(reg.resolve("Storybook", false, false).face->family(), "DejaVu Sans");
    EXPECT_FALSE(listed("Storybook", false));
}

// Names that the device fonts answer to ("Arial", the system family behind "_serif") make
// families of their own: listed as run-time fonts, and the device face is back once they go.
TEST(FontRegistry, RunTimeFontsUnderDeviceNamesAreListedAndLeaveTheDeviceFontsAlone) {
    auto& reg = text::FontRegistry::instance();
    auto arial = fontNamed("Arial");
    Font::registerFontData(
        arial, rt::make<ByteArray>(fontBytes("DejaVuSerif.ttf").data(), fontBytes("DejaVuSerif.ttf").size()));
    EXPECT_EQ(Font::registerFont(rt::String((text::FontRegistry::deviceFontDir() + "/DejaVuSerif-Italic.ttf").c_str())),
              "DejaVu Serif");
    EXPECT_TRUE(listed("Arial", false));
    EXPECT_TRUE(listed("DejaVu Serif", false));
    EXPECT_EQ(reg.resolve("arial", false, false).face->family(), "DejaVu Serif");
    EXPECT_EQ(reg.resolve("_sans", false, false).face->family(), "DejaVu Sans");  // the device font is untouched
    Font::unregisterFontData(arial);
    EXPECT_TRUE(reg.unregister("DejaVu Serif", false, true));
    EXPECT_FALSE(listed("Arial", false));
    EXPECT_FALSE(listed("DejaVu Serif", false));
    EXPECT_EQ(reg.resolve("Arial", false, false).face->family(), "DejaVu Sans");
    EXPECT_TRUE(reg.resolve("DejaVu Serif", false, true).face->italic());  // the device face again
}

TEST(FontRegistry, BadOrMissingDataChangesNothing) {
    auto font = fontNamed("Nothing");
    Font::registerFontData(rt::Dynamic(), rt::make<rt::Bytes>(fontBytes("DejaVuSans.ttf")));
    Font::unregisterFontData(rt::Dynamic());
    EXPECT_FALSE(text::FontRegistry::instance().isRegistered("Nothing"));
    // Data that is missing or no font is refused, naming the font it was given for.
    auto message = [&](const rt::Dynamic& bytes) {
        try {
            Font::registerFontData(font, bytes);
        } catch (const rt::Thrown& e) {
            return rt::toString(e.value()).str();
        }
        return std::string("registered");
    };
    EXPECT_EQ(message(rt::make<rt::Bytes>(std::vector<uint8_t>{1, 2, 3, 4, 5})),
              "Font.registerFontData: the bytes given for font 'Nothing' are not a font file");
    EXPECT_EQ(message(rt::make<ByteArray>(0)), "Font.registerFontData: the bytes given for font 'Nothing' are empty");
    EXPECT_EQ(message(rt::Dynamic()),
              "Font.registerFontData: no bytes given for font 'Nothing' (expects a ByteArray, got null)");
    EXPECT_FALSE(text::FontRegistry::instance().isRegistered("Nothing"));
}

TEST(FontRegistry, FilesRegisterUnderTheirFamily) {
    rt::String family =
        Font::registerFont(rt::String((text::FontRegistry::deviceFontDir() + "/DejaVuSansMono.ttf").c_str()));
    EXPECT_EQ(family, "DejaVu Sans Mono");
    auto byPath = rt::make<Font>(rt::String((text::FontRegistry::deviceFontDir() + "/DejaVuSerif-Bold.ttf").c_str()),
                                 rt::Dynamic(), rt::Dynamic());
    EXPECT_EQ(byPath->get_fontName(), "DejaVu Serif");
    bool bold, italic;
    fontStyleFlags(byPath->get_fontStyle(), bold, italic);
    EXPECT_TRUE(bold);
    EXPECT_FALSE(italic);
}

// A file that gives no font is refused with its name and the reason, and registers nothing.
TEST(FontRegistry, FilesThatGiveNoFontAreRefusedWithTheirReason) {
    const std::string dir = ::testing::TempDir();
    const std::string notes = dir + "/notes.ttf", empty = dir + "/empty.ttf";
    std::ofstream(notes) << "these are notes, not glyphs\n";
    std::ofstream{empty};
    struct Case {
        std::string path, error;
    };
    const Case cases[] = {
        {notes, notes + " is not a font file"},
        {empty, empty + " is empty"},
        {"/no/such/font.ttf", "Could not read file /no/such/font.ttf: No such file or directory"},
        {"/dev/zero", "Could not read file /dev/zero: a character device, not a regular file"},
        {dir, "Could not read file " + dir + ": a folder, not a regular file"},
    };
    for (const Case& c : cases) {
        try {
            Font::registerFont(rt::String(c.path));
            ADD_FAILURE() << c.path << " registered";
        } catch (const rt::Thrown& e) {
            EXPECT_EQ(rt::toString(e.value()).str(), "Font.registerFont: " + c.error);
        }
    }
    EXPECT_FALSE(text::FontRegistry::instance().isRegistered(notes));
    EXPECT_ANY_THROW(Font::registerFont(rt::Dynamic(42)));
    std::remove(notes.c_str());
    std::remove(empty.c_str());
}

TEST(FontRegistry, ReflectionSeesTheClassesAndConstants) {
    rt::Class* font = rt::Class::resolve("nme.text.Font");
    ASSERT_NE(font, nullptr);
    rt::Dynamic made = font->construct(std::vector<rt::Dynamic>{rt::Dynamic("_serif")});
    ASSERT_NE(made.as<Font>(), nullptr);
    EXPECT_EQ(made.as<Font>()->get_fontName(), "_serif");
    EXPECT_EQ(rt::toString(made.as<Font>()->get_fontType()), "DEVICE");
    EXPECT_TRUE(made.as<Font>()->hasGlyphs("Hello \xc3\xa9"));
    EXPECT_FALSE(made.as<Font>()->hasGlyphs("\xe4\xb8\xad"));  // no CJK in the device fonts
    EXPECT_EQ(rt::Class::resolve("nme.text.TextFormatAlign")->getField(rt::String("CENTER"), true).asString(),
              "center");
    EXPECT_EQ(rt::Class::resolve("nme.text.TextFieldType")->getField(rt::String("INPUT"), true).asString(), "input");
    EXPECT_EQ(rt::Class::resolve("nme.text.TextFieldAutoSize")->getField(rt::String("LEFT"), true).asString(), "left");
    EXPECT_TRUE(rt::Class::resolve("nme.text.FontStyle")->isEnum());
    EXPECT_TRUE(rt::Class::resolve("nme.text.AntiAliasType")->isEnum());
}

TEST(FontRegistry, ThreadsRegisterAndLookUpTogether) {
    auto& reg = text::FontRegistry::instance();
    const auto serif = fontBytes("DejaVuSerif.ttf");
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&, t] {
            const std::string name = "Threaded" + std::to_string(t);
            for (int i = 0; i < 20; ++i) {
                if (!reg.registerData(serif)) ++wrong;
                auto face = text::FontFace::load(std::make_shared<const std::vector<uint8_t>>(serif), nullptr);
                reg.registerFace(name, face);
                if (reg.resolve(name, false, false).face != face) ++wrong;
                if (!reg.resolve("_sans", i % 2 == 0, i % 3 == 0)) ++wrong;
                reg.list(true);
                if (!reg.unregister(name, false, false)) ++wrong;
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(wrong.load(), 0);
    for (int t = 0; t < 6; ++t) EXPECT_FALSE(reg.isRegistered("Threaded" + std::to_string(t)));
}

TEST(FontRegistry, FontFilesNamedInFormatsLoadFromTheSearchFolders) {
    auto& reg = text::FontRegistry::instance();
    reg.addSearchDirectory(text::FontRegistry::deviceFontDir());
    EXPECT_EQ(reg.resolve("DejaVuSerif-Bold.ttf", false, false).face->family(), "DejaVu Serif");
    EXPECT_TRUE(reg.resolve("DejaVuSerif-Bold.ttf", false, false).face->bold());
    EXPECT_EQ(reg.resolve("missing-font.ttf", false, false).face->family(), "DejaVu Sans");  // fallback
}

// Families installed on the system are found by name and style through the system's matcher;
// characters the chosen face lacks come from an installed face that has them.
TEST(FontRegistry, InstalledFamiliesAndCharactersAreFoundOnTheSystem) {
    auto& reg = text::FontRegistry::instance();
    text::FaceRef noto = reg.resolve("Noto Sans", false, false);
    ASSERT_TRUE(noto);
    EXPECT_EQ(noto.face->family(), "Noto Sans");
    text::FaceRef bold = reg.resolve("noto sans", true, false);
    EXPECT_EQ(bold.face->family(), "Noto Sans");
    EXPECT_TRUE(bold.face->bold());
    EXPECT_FALSE(bold.emboldenSynth);
    EXPECT_TRUE(reg.isAvailable("Noto Sans"));
    // A name no installed family has falls back, as before; the matcher's substitute is not taken.
    EXPECT_FALSE(reg.isAvailable("No Such Family"));
    EXPECT_EQ(reg.resolve("No Such Family", false, false).face->family(), "DejaVu Sans");

    const char32_t han = U'\u6F22';
    ASSERT_FALSE(reg.fallback(false, false).face->hasGlyphFor(han));
    text::FaceRef cjk = reg.fallbackFor(han, false, false);
    ASSERT_TRUE(cjk);
    EXPECT_TRUE(cjk.face->hasGlyphFor(han));
    EXPECT_EQ(reg.fallbackFor(U'A', false, false).face->family(), "DejaVu Sans");
    // A code no face has gives the fallback face.
    EXPECT_EQ(reg.fallbackFor(char32_t(0x10FFFD), false, false).face->family(), "DejaVu Sans");
}

// A face's vertical advances are its own where it has vertical metrics, as CJK faces do; a
// Latin face without them gives none, and its caller takes one em.
TEST(FontRegistry, VerticalAdvancesComeFromTheFacesMetrics) {
    auto advanceOf = [](const char* text) {
        auto field = rt::make<TextField>();
        field->set_text(rt::String(text));
        const text::PlacedGlyph g = field->layout().glyphs[0];
        return g.face.face->verticalAdvance(g.glyph);
    };
    const std::optional<double> ideograph = advanceOf("\u6F22");
    ASSERT_TRUE(ideograph);
    EXPECT_NEAR(*ideograph, 1, 0.05);
    EXPECT_FALSE(advanceOf("A"));
}

// How many names an unpinned registry resolves to another face than the system's matcher gives.
int unpinnedMisses() {
    unsetenv("KESTRIN_FONT_DIR");
    auto& reg = text::FontRegistry::instance();
    int wrong = 0;
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"_sans", {"sans-serif"}},
        {"_serif", {"serif"}},
        {"_typewriter", {"monospace"}},
        {"serif", {"serif"}},
        {"Bitstream Vera Sans", {"Bitstream Vera Sans"}},  // the matcher's alias
        {"No Such Family", {"No Such Family"}},
    };
    for (const auto& [name, asked] : cases) {
        const auto family = text::systemFamilyOfList(asked);
        const text::FaceRef face = reg.resolve(name, false, false);
        if (!family || !face || face.face->family() != *family) ++wrong;
    }
    // A style the generic family has is its real face, not a synthesised one.
    const text::FaceRef bold = reg.resolve("_sans", true, false);
    if (!bold || !bold.face->bold() || bold.emboldenSynth) ++wrong;
    return wrong;
}

// The suite pins the device fonts to DejaVu; unpinned, they and every unknown name are what the
// system's matcher gives, as for any other program. The registry reads the setting once, so
// this runs in a process of its own.
TEST(FontRegistryDeathTest, UnpinnedDeviceFontsAndUnknownNamesAreTheMatchers) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(unpinnedMisses()), ::testing::ExitedWithCode(0), "");
}

TEST(FontRegistry, FontsAScriptRegistersWinOverInstalledOnes) {
    auto& reg = text::FontRegistry::instance();
    const auto serif = fontBytes("DejaVuSerif.ttf");
    auto face = text::FontFace::load(std::make_shared<const std::vector<uint8_t>>(serif), nullptr);
    ASSERT_TRUE(face);
    reg.registerFace("Noto Serif", face, false, false);
    EXPECT_EQ(reg.resolve("Noto Serif", false, false).face->family(), "DejaVu Serif");
    reg.unregister("Noto Serif", false, false);
    EXPECT_EQ(reg.resolve("Noto Serif", false, false).face->family(), "Noto Serif");
}
