/*
 * Checks the kit's enumerations as scripts see them. Each registered enumeration must list its
 * constructors in a fixed order. fromDynamic turns an enum value, its text in any case or its
 * integer index into a member, and falls back to Normal for anything else. Display objects keep
 * the text a script set, lower-cased, while a name that matches no mode draws as Normal after one
 * trace line. kitEnumText supplies the conventional text of a member.
 */
#include <gtest/gtest.h>

#include "kit/display/BlendMode.hpp"
#include "kit/display/InterpolationMethod.hpp"
#include "kit/display/Stage.hpp"
#include "kit/display/StageDisplayState.hpp"
#include "kit/utils/CompressionAlgorithm.hpp"
#include "runtime/core/Containers.hpp"
#include "runtime/core/Reflect.hpp"
#include "runtime/core/Trace.hpp"
#include "runtime/core/Type.hpp"

using namespace nme;

// In member order: the drawing enumerations' indices are what stored drawing streams hold.
TEST(KitEnums, EveryEnumerationHasItsConventionalMembers) {
    const std::pair<const char*, const char*> enums[] = {
        {"nme.display.BlendMode",
         "ADD ALPHA DARKEN DIFFERENCE ERASE HARDLIGHT INVERT LAYER LIGHTEN MULTIPLY NORMAL OVERLAY SCREEN SUBTRACT "
         "SHADER"},
        {"nme.display.CapsStyle", "ROUND NONE SQUARE"},
        {"nme.display.JointStyle", "ROUND MITER BEVEL"},
        {"nme.display.LineScaleMode", "NORMAL NONE VERTICAL HORIZONTAL OPENGL"},
        {"nme.display.GradientType", "RADIAL LINEAR"},
        {"nme.display.SpreadMethod", "PAD REPEAT REFLECT"},
        {"nme.display.InterpolationMethod", "RGB LINEAR_RGB"},
        {"nme.display.PixelSnapping", "ALWAYS AUTO NEVER"},
        {"nme.display.TriangleCulling", "NEGATIVE NONE POSITIVE"},
        {"nme.display.StageAlign", "TOP_RIGHT TOP_LEFT TOP RIGHT LEFT BOTTOM_RIGHT BOTTOM_LEFT BOTTOM"},
        {"nme.display.StageScaleMode", "SHOW_ALL NO_SCALE NO_BORDER EXACT_FIT"},
        {"nme.display.StageQuality", "LOW MEDIUM HIGH BEST"},
        {"nme.display.StageDisplayState", "FULL_SCREEN FULL_SCREEN_INTERACTIVE NORMAL"},
        {"nme.net.URLLoaderDataFormat", "BINARY TEXT VARIABLES"},
        {"nme.ui.MultitouchInputMode", "NONE GESTURE TOUCH_POINT"},
        {"nme.utils.CompressionAlgorithm", "DEFLATE ZLIB LZMA GZIP"},
        {"nme.display3D.Context3DMipFilter", "MIPLINEAR MIPNEAREST MIPNONE"},
        {"nme.display3D.Context3DProgramType", "VERTEX FRAGMENT"},
        {"nme.display3D.Context3DTextureFilter",
         "LINEAR NEAREST ANISOTROPIC2X ANISOTROPIC4X ANISOTROPIC8X ANISOTROPIC16X"},
        {"nme.display3D.Context3DTextureFormat", "BGRA COMPRESSED COMPRESSED_ALPHA"},
        {"nme.display3D.Context3DVertexBufferFormat", "BYTES_4 FLOAT_1 FLOAT_2 FLOAT_3 FLOAT_4"},
        {"nme.display3D.Context3DWrapMode", "CLAMP REPEAT"},
        {"nme.display3D.Context3DStencilAction",
         "DECREMENT_SATURATE DECREMENT_WRAP INCREMENT_SATURATE INCREMENT_WRAP INVERT KEEP SET ZERO"},
        {"nme.display3D.Context3DRenderMode", "AUTO SOFTWARE"},
    };
    for (const auto& [name, members] : enums) {
        rt::Class* e = rt::Type::resolveEnum(name);
        // ASSERT stops the test at the first enumeration that is not registered.
        ASSERT_NE(e, nullptr) << name;
        std::string got;
        // Names are joined by single spaces, so a missing, extra or reordered member shows as a
        // mismatch in one string.
        for (const auto& c : e->enumConstructors()) got += (got.empty() ? "" : " ") + c.name.str();
        EXPECT_EQ(got, members) << name;
    }
}

TEST(KitEnums, ValuesTextsAndIndexesAllName) {
    auto mode = [](const rt::Dynamic& v) { return rt::fromDynamic<BlendMode>(v); };
    EXPECT_EQ(mode(rt::toDynamic(BlendMode::Multiply)), BlendMode::Multiply);
    // Text is matched without regard to case: lower-case multiply and upper-case HARDLIGHT both
    // resolve.
    EXPECT_EQ(mode(rt::Dynamic(rt::String("multiply"))), BlendMode::Multiply);
    EXPECT_EQ(mode(rt::Dynamic(rt::String("HARDLIGHT"))), BlendMode::Hardlight);
    // An integer is taken as the member's index.
    EXPECT_EQ(mode(rt::Dynamic(int(BlendMode::Screen))), BlendMode::Screen);
    // Unknown text, an index past the last member and a null value all fall back to Normal.
    EXPECT_EQ(mode(rt::Dynamic(rt::String("sparkle"))), BlendMode::Normal);
    EXPECT_EQ(mode(rt::Dynamic(99)), BlendMode::Normal);
    EXPECT_EQ(mode(rt::Dynamic()), BlendMode::Normal);
    // A value of another enumeration is no blend mode.
    EXPECT_EQ(mode(rt::toDynamic(CompressionAlgorithm::Lzma)), BlendMode::Normal);
    // The conventional text linearRGB, in mixed case, also names its member.
    EXPECT_EQ(rt::fromDynamic<InterpolationMethod>(rt::Dynamic(rt::String("linearRGB"))),
              InterpolationMethod::LinearRgb);
    // An enum value converts to its member name in upper case, not to the conventional text.
    EXPECT_EQ(rt::toString(rt::toDynamic(BlendMode::Subtract)).str(), "SUBTRACT");
}

TEST(KitEnums, ADisplayObjectTakesItsBlendModeAsValueOrText) {
    rt::Class* sprite = rt::Type::resolveClass("nme.display.Sprite");
    ASSERT_NE(sprite, nullptr);
    // Made through the registry with an empty argument array, as a script would make it.
    auto s = rt::Type::createInstance(sprite, rt::Dynamic(rt::make<rt::Array>()));
    rt::Reflect::setProperty(s, "blendMode", rt::toDynamic(BlendMode::Multiply));
    // Set as an enum value, blendMode still reads back as lower-case text.
    EXPECT_EQ(rt::toString(rt::Reflect::getProperty(s, "blendMode")).str(), "multiply");
    rt::Reflect::setProperty(s, "blendMode", rt::Dynamic(rt::String("screen")));
    EXPECT_EQ(rt::toString(rt::Reflect::getProperty(s, "blendMode")).str(), "screen");
}

// The text a script set reads back in lower case; one that names no mode draws as normal and
// says so in one line.
TEST(KitEnums, ABlendModeReadsBackAsSetAndAMisspeltOneDrawsAsNormal) {
    struct Case {
        rt::String set;
        const char* reads;
        BlendMode mode;
        bool traced;
    };
    const Case cases[] = {
        {rt::String("HardLight"), "hardlight", BlendMode::Hardlight, false},
        {rt::String("shader"), "shader", BlendMode::Shader, false},
        {rt::String(), "normal", BlendMode::Normal, false},
        {rt::String("Multipy"), "multipy", BlendMode::Normal, true},
        {rt::String("hard_light"), "hard_light", BlendMode::Normal, true},
    };
    std::vector<std::string> traced;
    // setTrace returns the previous hook, which is restored at the end; the new hook captures
    // traced by reference, so it must not outlive the test.
    rt::TraceFunction previous =
        rt::setTrace([&](const rt::Dynamic& v, const rt::PosInfos*) { traced.push_back(rt::toString(v).str()); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reads);
        traced.clear();
        // A fresh stage per case is set to add first, so a fallback to Normal shows as a change
        // rather than a leftover default.
        auto s = rt::make<Stage>(10, 10, 0);
        s->set_blendMode(rt::String("add"));
        s->set_blendMode(c.set);
        EXPECT_EQ(s->get_blendMode().str(), c.reads);
        EXPECT_EQ(s->blendMode(), c.mode);
        // Only the misspelt cases trace; a valid mode and the empty text stay silent.
        EXPECT_EQ(traced.size(), c.traced ? 1u : 0u);
        if (c.traced && !traced.empty()) {
            // The one trace line carries the text as read back, lower-cased.
            EXPECT_NE(traced[0].find(c.reads), std::string::npos) << traced[0];
        }
    }
    rt::setTrace(previous);
}

TEST(KitEnums, ConventionalTextsOfMembers) {
    EXPECT_EQ(kitEnumText(stageDisplayStateEnum(), int(StageDisplayState::FullScreenInteractive)).str(),
              "fullScreenInteractive");
    EXPECT_EQ(kitEnumText(blendModeEnum(), int(BlendMode::Hardlight)).str(), "hardlight");
    // An index past the last member has no text and yields null.
    EXPECT_TRUE(kitEnumText(blendModeEnum(), 99).isNull());
    // The stage keeps the conventional text whichever form a script hands it.
    rt::Dynamic s(rt::make<Stage>(100, 100, 0));
    // Set by value, displayState reads back as normal; set as the text fullScreen, it keeps that
    // text.
    rt::Reflect::setProperty(s, "displayState", rt::toDynamic(StageDisplayState::Normal));
    EXPECT_EQ(rt::toString(rt::Reflect::getProperty(s, "displayState")).str(), "normal");
    rt::Reflect::setProperty(s, "displayState", rt::Dynamic(rt::String("fullScreen")));
    EXPECT_EQ(rt::toString(rt::Reflect::getProperty(s, "displayState")).str(), "fullScreen");
}
