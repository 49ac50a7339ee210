/*
 * Checks the table that turns a script's constructor arguments into the values each kit class
 * receives. findConstructor gives a row by path, mediaLayout names the kit class under that same
 * path, and kitArguments combines the two with the script's values. kRows fixes each path's arity
 * and what the kit gets when a script passes nothing or only nils. The other tests check how given
 * values are converted and that object arguments keep their kit types. Results are compared as
 * text, joined with bars.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "kit/display/BitmapData.hpp"
#include "kit/display/Sprite.hpp"
#include "lua/api/media/MediaConstructors.hpp"
#include "lua/api/media/MediaLayout.hpp"
#include "runtime/core/Class.hpp"

namespace {

using kestrin::lua::media::findConstructor;
using kestrin::lua::media::kitArguments;

// The kit arguments as one text, "|" between them.
std::string joined(const std::vector<rt::Dynamic>& values) {
    std::string out;
    // A bar goes before every value but the first, so an empty string shows as nothing between two
    // bars while a null shows as null, as in ErrorEvent's "null|false|false||0".
    for (size_t i = 0; i < values.size(); ++i) out += (i ? "|" : "") + rt::toString(values[i]).str();
    return out;
}

// The kit class that stands under `path`.
const rt::Class* kitClass(const char* path) {
    // Linear search of the layout by path: the first matching entry's kit class is resolved, and
    // nullptr comes back when no path matches.
    for (const auto& entry : kestrin::lua::media::mediaLayout())
        if (std::string(entry.path) == path) return rt::Class::resolve(entry.kitClass);
    return nullptr;
}

std::vector<rt::Dynamic> call(const char* path, std::vector<rt::Dynamic> args) {
    const auto* row = findConstructor(path);
    const rt::Class* kit = kitClass(path);
    // A missing row or class is reported here, and an empty list is returned instead of calling
    // kitArguments, so the caller's comparison fails as well.
    if (!row || !kit) ADD_FAILURE() << "no constructor row or kit class " << path;
    // The Args view points into args, a by-value parameter, so it stays valid for the whole
    // kitArguments call.
    return row && kit ? kitArguments(*row, *kit, rt::Args(args.data(), args.size())) : std::vector<rt::Dynamic>{};
}

struct Row {
    const char* path;
    // arity counts only the script arguments the row reads, and the kit list can be longer or
    // shorter than that. TouchEvent, for example, gets 17 values for an arity of 15, and
    // BitmapData gets 4 values for an arity of 5.
    int arity;
    const char* withoutArguments;  // what the kit receives when the script passes nothing
};

const Row kRows[] = {
    {"Display.Loader", 0, ""},
    {"Display.Sprite", 0, ""},
    {"Display.Shape", 0, ""},
    {"Display.GraphicsEndFill", 0, ""},
    {"Display.FPS", 0, ""},
    {"Display.GraphicsSolidFill", 2, "0|1"},
    {"Display.GraphicsStroke", 7, "null|false|null|null|null|3|null"},
    {"Display.GraphicsPath", 3, "null|null|evenOdd"},
    {"Display.Tilesheet", 1, "null"},
    {"Display.Bitmap", 3, "null|null|false"},
    {"Display.BitmapData", 5, "0|0|true|null"},
    {"Display.GraphicsBitmapFill", 4, "null|null|true|false"},
    {"Display.GraphicsGradientFill", 8, "null|null|null|null|null|null|null|0"},
    {"Audio.SoundTransform", 2, "1|0"},
    {"Audio.Sound", 4, "null|null|false|null"},
    {"FileSystem.File", 1, "null"},
    {"Events.Event", 3, "null|false|false"},
    {"Events.TimerEvent", 3, "null|false|false"},
    {"Events.TextEvent", 4, "null|false|false|"},
    {"Events.HTTPStatusEvent", 4, "null|false|false|0"},
    {"Events.NetStatusEvent", 4, "null|false|false|null"},
    {"Events.ErrorEvent", 5, "null|false|false||0"},
    {"Events.IOErrorEvent", 5, "null|true|false||0"},
    {"Events.AsyncErrorEvent", 5, "null|false|false|null|null"},
    {"Events.ProgressEvent", 5, "null|false|false|0|0"},
    {"Events.SoftKeyboardEvent", 5, "null|false|false|null|null"},
    {"Events.AccelerometerEvent", 7, "null|false|false|0|0|0|0"},
    {"Events.FocusEvent", 7, "null|true|false|null|false|0|none"},
    {"Events.KeyboardEvent", 11, "null|false|false|0|0|0|false|false|false|false|false"},
    {"Events.MouseEvent", 13, "null|true|false|0|0|null|false|false|false|false|0|false|0"},
    {"Events.TouchEvent", 15, "null|true|false|null|null|0|0|1|1|null|false|false|false|false|0|false|0"},
    {"Filters.BlurFilter", 3, "4|4|1"},
    {"Filters.DropShadowFilter", 11, "4|45|0|1|4|4|1|1|false|false|false"},
    {"Filters.GlowFilter", 8, "0|1|6|6|2|1|false|false"},
    {"Filters.ColorMatrixFilter", 1, "null"},
    {"Clipboard", 0, ""},
    {"Net.NetConnection", 0, ""},
    {"Net.NetStream", 2, "null|null"},
    {"Net.URLLoader", 1, "null"},
    {"Net.URLVariables", 1, "null"},
    {"Net.FileFilter", 3, "null|null|null"},
    {"Net.URLRequest", 1, "null"},
    {"Geom.Rectangle", 4, "0|0|0|0"},
    {"Geom.Transform", 1, "null"},
    {"Geom.Matrix", 6, "1|0|0|1|0|0"},
    {"Geom.Matrix3D", 1, "null"},
    {"Geom.Vector3D", 4, "0|0|0|0"},
    {"Geom.ColorTransform", 8, "1|1|1|1|0|0|0|0"},
    {"Geom.Point", 2, "0|0"},
    {"Text.TextFormat", 6, "null|null|null|null|null|null"},
    {"Text.Font", 3, "|null|null"},
    {"Text.TextField", 0, ""},
    {"Utils.Timer", 2, "0|0"},
    {"Utils.ByteArray", 1, "0"},
    {"Display3D.Shaders.AGLSL.AGALMiniAssembler", 0, ""},
    {"Display3D.Shaders.GLSL.GLSLFragmentShader", 2, "null|null"},
    {"Display3D.Shaders.GLSL.GLSLVertexShader", 2, "null|null"},
    {"Display3D.Shaders.GLSL.GLSLProgram", 1, "null"},
    {"Sensors.Accelerometer", 0, ""},
};

}  // namespace

TEST(MediaConstructorArgs, EveryRowHasItsArityAndDefaults) {
    std::set<std::string> covered;
    for (const Row& r : kRows) {
        const auto* row = findConstructor(r.path);
        ASSERT_TRUE(row) << r.path;
        covered.insert(r.path);
        EXPECT_EQ(row->arity(), r.arity) << r.path;
        EXPECT_EQ(joined(call(r.path, {})), r.withoutArguments) << r.path;
        // nil in every position reads as no argument at all
        EXPECT_EQ(joined(call(r.path, std::vector<rt::Dynamic>(size_t(r.arity)))), r.withoutArguments) << r.path;
    }
    // covered is a set, so 59 means 59 distinct paths, each found by findConstructor. With the
    // table also holding 59, every constructor has a row here.
    EXPECT_EQ(covered.size(), 59u);
    EXPECT_EQ(kestrin::lua::media::mediaConstructors().size(), 59u);
}

// Worked cases: BlurFilter's nil first argument keeps its default 4 while the 8 is taken.
// BitmapData's 2.9 becomes 2 and its text "3" becomes 3. A boolean given as 0.5 is false because
// it converts to the integer 0.
TEST(MediaConstructorArgs, GivenValuesAreConvertedAndNeverReplacedByDefaults) {
    struct Case {
        const char* path;
        std::vector<rt::Dynamic> args;
        const char* kit;
    };
    const Case cases[] = {
        {"Display.GraphicsSolidFill", {255, 0}, "255|0"},
        {"Filters.BlurFilter", {nullptr, 8}, "4|8|1"},
        {"Display.BitmapData", {10, 10}, "10|10|true|null"},
        {"Display.BitmapData", {1, 1, false, 0xff00ff, 3}, "1|1|false|16711935|3"},
        {"Display.BitmapData", {2.9, "3", true}, "2|3|true|null"},  // numeric text reads as its number
        {"Display.GraphicsStroke", {2}, "2|false|null|null|null|3|null"},
        // booleans: integer conversion not 0
        {"Display.Bitmap", {nullptr, nullptr, 0.5}, "null|null|false"},
        {"Display.Bitmap", {nullptr, nullptr, 2}, "null|null|true"},
        {"Events.Event", {"click", 1, 0}, "click|true|false"},
        // wrong kinds: a number where a class belongs is nil, a number where text belongs its text
        {"Display.Bitmap", {42}, "null|null|false"},
        {"Events.Event", {42}, "42|false|false"},
        {"Net.URLRequest", {1.5}, "1.5"},
        {"Display.GraphicsPath", {nullptr, "x", "nonZero"}, "null|null|nonZero"},
        // arguments beyond the arity are ignored
        {"Display.Sprite", {1, 2}, ""},
        {"Geom.Point", {1, 2, 3}, "1|2"},
        // the two kit parameters after `cancelable` are left to the kit
        {"Events.TouchEvent",
         {"touchBegin", nullptr, nullptr, 5},
         "touchBegin|true|false|null|null|5|0|1|1|null|false|false|false|false|0|false|0"},
        {"Events.FocusEvent", {"focusIn"}, "focusIn|true|false|null|false|0|none"},
        {"Text.TextFormat", {"_sans", 12}, "_sans|12|null|null|null|null"},
        {"Text.Font", {nullptr, "bold"}, "|null|null"},
        {"Filters.ColorMatrixFilter", {rt::Dynamic(rt::makeArray({1, 2}))}, "[1,2]"},
    };
    for (const Case& c : cases) {
        // The given arguments as text, used only to label a failing case.
        std::string shown;
        for (const auto& a : c.args) shown += rt::toString(a).str() + " ";
        EXPECT_EQ(joined(call(c.path, c.args)), c.kit) << c.path << "(" << shown << ")";
    }
}

// Checks kinds beyond the text. The solid fill's default colour is an integer and its alpha a
// float, and integers in the colour matrix array become floats. A BitmapData passes as the very
// same object, while a Sprite in its place becomes null, and an array given for GraphicsPath's
// first parameter is passed on.
TEST(MediaConstructorArgs, KindsKeepTheirTypes) {
    auto solid = call("Display.GraphicsSolidFill", {});
    EXPECT_TRUE(solid[0].isInt());
    EXPECT_TRUE(solid[1].isFloat());
    auto matrix = call("Filters.ColorMatrixFilter", {rt::Dynamic(rt::makeArray({1, 2}))});
    EXPECT_TRUE(matrix[0].as<rt::Array>()->get(0).isFloat());
    auto bitmap = rt::make<nme::BitmapData>(1, 1, true, 0u);
    auto sprite = rt::make<nme::Sprite>();
    EXPECT_EQ(call("Display.Bitmap", {rt::Dynamic(bitmap)})[0].asObject(), bitmap.get());
    EXPECT_TRUE(call("Display.Bitmap", {rt::Dynamic(sprite)})[0].isNull());
    // a subclass passes where its base class is asked for
    EXPECT_EQ(call("Events.FocusEvent", {"focusIn", nullptr, nullptr, rt::Dynamic(sprite)})[3].asObject(),
              sprite.get());
    auto path = call("Display.GraphicsPath", {rt::Dynamic(rt::makeArray({1, 2}))});
    EXPECT_EQ(rt::toString(path[0]).str(), "[1,2]");
}
