/*
 * Holds the rows of the `new` functions of Lib.Media and gives two ways to reach them:
 * mediaConstructors gives the whole table in its written order, and findConstructor gives one row
 * by its path. Each row names a path below Lib.Media and lists the kit constructor's parameters in
 * their order, with the conversion each one gets. For Audio.Sound and Utils.Timer, the row also
 * asks the session to record the object. kitArguments reads a row against the script's call, and
 * arity counts the row's entries that are not absent.
 */
#include "lua/api/media/MediaConstructors.hpp"

#include <cstring>

namespace kestrin::lua::media {
namespace {

// Class names that several rows use for instance parameters; convert resolves them by name at each
// call, not here.
constexpr const char* kBitmapData = "nme.display.BitmapData";
constexpr const char* kMatrix = "nme.geom.Matrix";
constexpr const char* kInteractive = "nme.display.InteractiveObject";

// Entries must follow the kit constructor's parameter order, since kitArguments hands them on by
// position. Absent entries take no script argument: the TouchEvent row has 17 entries, two of them
// absent, so its function takes 15 arguments. The script's fourth argument becomes kit parameter
// 6, and parameters 4 and 5 are passed as nil. An own default such as GlowFilter's integer(0)
// replaces the kit's default when the argument is nil. A row with no entries takes no arguments.
const ConstructorRow kRows[] = {
    {"Display.Loader", {}},
    {"Display.Sprite", {}},
    {"Display.Shape", {}},
    {"Display.GraphicsEndFill", {}},
    {"Display.FPS", {}},
    {"Display.GraphicsSolidFill", {integer(), number()}},
    {"Display.GraphicsStroke",
     {numberOrAbsent(), boolean(), instance("nme.display.LineScaleMode"), instance("nme.display.CapsStyle"),
      instance("nme.display.JointStyle"), number(), instance("nme.display.IGraphicsData")}},
    {"Display.GraphicsPath", {integers(), numbers(), kitText()}},
    {"Display.Tilesheet", {instance(kBitmapData)}},
    {"Display.Bitmap", {instance(kBitmapData), instance("nme.display.PixelSnapping"), boolean()}},
    {"Display.BitmapData", {integer(), integer(), boolean(), value(), integerOrAbsent()}},
    {"Display.GraphicsBitmapFill", {instance(kBitmapData), instance(kMatrix), boolean(), boolean()}},
    {"Display.GraphicsGradientFill",
     {instance("nme.display.GradientType"), integers(), numbers(), numbers(), instance(kMatrix),
      instance("nme.display.SpreadMethod"), instance("nme.display.InterpolationMethod"), number()}},

    {"Audio.SoundTransform", {number(), number()}},
    {"Audio.Sound",
     {instance("nme.net.URLRequest"), instance("nme.media.SoundLoaderContext"), boolean(), text()},
     Tracking::Sound},

    {"FileSystem.File", {text()}},

    {"Events.Event", {text(), boolean(), boolean()}},
    {"Events.TimerEvent", {text(), boolean(), boolean()}},
    {"Events.TextEvent", {text(), boolean(), boolean(), kitText()}},
    {"Events.HTTPStatusEvent", {text(), boolean(), boolean(), integer()}},
    {"Events.NetStatusEvent", {text(), boolean(), boolean(), value()}},
    {"Events.ErrorEvent", {text(), boolean(), boolean(), kitText(), integer()}},
    {"Events.IOErrorEvent", {text(), boolean(), boolean(), kitText(), integer()}},
    {"Events.AsyncErrorEvent", {text(), boolean(), boolean(), text(), instance("nme.errors.Error")}},
    {"Events.ProgressEvent", {text(), boolean(), boolean(), integer(), integer()}},
    {"Events.SoftKeyboardEvent", {text(), boolean(), boolean(), instance(kInteractive), text()}},
    {"Events.AccelerometerEvent", {text(), boolean(), boolean(), number(), number(), number(), number()}},
    {"Events.FocusEvent", {text(), boolean(), boolean(), instance(kInteractive), boolean(), integer(), kitText()}},
    {"Events.KeyboardEvent",
     {text(), boolean(), boolean(), integer(), integer(), integer(), boolean(), boolean(), boolean(), boolean(),
      boolean()}},
    {"Events.MouseEvent",
     {text(), boolean(), boolean(), number(), number(), instance(kInteractive), boolean(), boolean(), boolean(),
      boolean(), integer(), boolean(), integer()}},
    {"Events.TouchEvent",
     {text(), boolean(), boolean(), absent(), absent(), number(), number(), number(), number(), instance(kInteractive),
      boolean(), boolean(), boolean(), boolean(), integer(), boolean(), integer()}},

    {"Filters.BlurFilter", {number(), number(), integer()}},
    {"Filters.DropShadowFilter",
     {number(), number(), integer(), number(), number(), number(), number(), integer(), boolean(), boolean(),
      boolean()}},
    // Lib.Media's glow is black by default, the kit's red.
    {"Filters.GlowFilter", {integer(0), number(), number(), number(), number(), integer(), boolean(), boolean()}},
    {"Filters.ColorMatrixFilter", {numbers()}},

    {"Clipboard", {}},

    {"Net.NetConnection", {}},
    {"Net.NetStream", {instance("nme.net.NetConnection"), text()}},
    {"Net.URLLoader", {instance("nme.net.URLRequest")}},
    {"Net.URLVariables", {text()}},
    {"Net.FileFilter", {text(), text(), text()}},
    {"Net.URLRequest", {text()}},

    {"Geom.Rectangle", {number(), number(), number(), number()}},
    {"Geom.Transform", {instance("nme.display.DisplayObject")}},
    {"Geom.Matrix", {number(), number(), number(), number(), number(), number()}},
    {"Geom.Matrix3D", {numbers()}},
    {"Geom.Vector3D", {number(), number(), number(), number()}},
    {"Geom.ColorTransform", {number(), number(), number(), number(), number(), number(), number(), number()}},
    {"Geom.Point", {number(), number()}},

    {"Text.TextFormat", {text(), value(), value(), value(), value(), value()}},
    {"Text.Font", {kitText(), instance("nme.text.FontStyle"), instance("nme.text.FontType")}},
    {"Text.TextField", {}},

    {"Utils.Timer", {number(), integer()}, Tracking::Timer},
    {"Utils.ByteArray", {integer()}},

    {"Display3D.Shaders.AGLSL.AGALMiniAssembler", {}},
    {"Display3D.Shaders.GLSL.GLSLFragmentShader", {text(), text()}},
    {"Display3D.Shaders.GLSL.GLSLVertexShader", {text(), text()}},
    {"Display3D.Shaders.GLSL.GLSLProgram", {instance("nme.display3D.Context3D")}},

    {"Sensors.Accelerometer", {}},
};

}  // namespace

// The span views the static array, so it stays valid for the whole run.
std::span<const ConstructorRow> mediaConstructors() { return kRows; }

// A linear scan that compares paths with strcmp, so path must be a terminated string; the first
// row with an equal path wins.
const ConstructorRow* findConstructor(const char* path) {
    for (const auto& row : kRows)
        if (std::strcmp(row.path, path) == 0) return &row;
    // No row has the path, as for Camera or System, which the layout lists but no row here covers.
    return nullptr;
}

}  // namespace kestrin::lua::media
