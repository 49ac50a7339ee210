#include "lua/api/media/MediaConstructors.hpp"

#include <cstring>

namespace kestrin::lua::media {
namespace {

constexpr const char* kBitmapData = "nme.display.BitmapData";
constexpr const char* kMatrix = "nme.geom.Matrix";
constexpr const char* kInteractive = "nme.display.InteractiveObject";

const ConstructorRow kRows[] = {
    {"Display.Loader", {}},
    {"Display.Sprite", {}},
    {"Display.Shape", {}},
    {"Display.GraphicsEndFill", {}},
    {"Display.FPS", {}},
    {"Display.GraphicsSolidFill", {integer(0), number(1.0)}},
    {"Display.GraphicsStroke",
     {numberOrAbsent(), boolean(false), instance("nme.display.LineScaleMode"), instance("nme.display.CapsStyle"),
      instance("nme.display.JointStyle"), number(3), instance("nme.display.IGraphicsData")}},
    {"Display.GraphicsPath", {integers(), numbers(), text("evenOdd")}},
    {"Display.Tilesheet", {instance(kBitmapData)}},
    {"Display.Bitmap", {instance(kBitmapData), instance("nme.display.PixelSnapping"), boolean(false)}},
    {"Display.BitmapData", {integer(0), integer(0), boolean(true), value(), integerOrAbsent()}},
    {"Display.GraphicsBitmapFill", {instance(kBitmapData), instance(kMatrix), boolean(true), boolean(false)}},
    {"Display.GraphicsGradientFill",
     {instance("nme.display.GradientType"), integers(), numbers(), numbers(), instance(kMatrix),
      instance("nme.display.SpreadMethod"), instance("nme.display.InterpolationMethod"), number(0)}},

    {"Audio.SoundTransform", {number(1.0), number(0.0)}},
    {"Audio.Sound",
     {instance("nme.net.URLRequest"), instance("nme.media.SoundLoaderContext"), boolean(false), text()},
     Tracking::Sound},

    {"FileSystem.File", {text()}},

    {"Events.Event", {text(), boolean(false), boolean(false)}},
    {"Events.TimerEvent", {text(), boolean(false), boolean(false)}},
    {"Events.TextEvent", {text(), boolean(false), boolean(false), text("")}},
    {"Events.HTTPStatusEvent", {text(), boolean(false), boolean(false), integer(0)}},
    {"Events.NetStatusEvent", {text(), boolean(false), boolean(false), value()}},
    {"Events.ErrorEvent", {text(), boolean(false), boolean(false), text(""), integer(0)}},
    {"Events.IOErrorEvent", {text(), boolean(true), boolean(false), text(""), integer(0)}},
    {"Events.AsyncErrorEvent", {text(), boolean(false), boolean(false), text(), instance("nme.errors.Error")}},
    {"Events.ProgressEvent", {text(), boolean(false), boolean(false), integer(0), integer(0)}},
    {"Events.SoftKeyboardEvent", {text(), boolean(false), boolean(false), instance(kInteractive), text()}},
    {"Events.AccelerometerEvent", {text(), boolean(false), boolean(false), number(0), number(0), number(0), number(0)}},
    {"Events.FocusEvent",
     {text(), boolean(true), boolean(false), instance(kInteractive), boolean(false), integer(0), text("none")}},
    {"Events.KeyboardEvent",
     {text(), boolean(false), boolean(false), integer(0), integer(0), integer(0), boolean(false), boolean(false),
      boolean(false), boolean(false), boolean(false)}},
    {"Events.MouseEvent",
     {text(), boolean(true), boolean(false), number(0), number(0), instance(kInteractive), boolean(false),
      boolean(false), boolean(false), boolean(false), integer(0), boolean(false), integer(0)}},
    {"Events.TouchEvent",
     {text(), boolean(true), boolean(false), absent(), absent(), number(0), number(0), number(1), number(1),
      instance(kInteractive), boolean(false), boolean(false), boolean(false), boolean(false), integer(0),
      boolean(false), integer(0)}},

    {"Filters.BlurFilter", {number(4), number(4), integer(1)}},
    {"Filters.DropShadowFilter",
     {number(4), number(45), integer(0), number(1), number(4), number(4), number(1), integer(1), boolean(false),
      boolean(false), boolean(false)}},
    {"Filters.GlowFilter",
     {integer(0), number(1), number(6), number(6), number(2), integer(1), boolean(false), boolean(false)}},
    {"Filters.ColorMatrixFilter", {numbers()}},

    {"Clipboard", {}},

    {"Net.NetConnection", {}},
    {"Net.NetStream", {instance("nme.net.NetConnection"), text()}},
    {"Net.URLLoader", {instance("nme.net.URLRequest")}},
    {"Net.URLVariables", {text()}},
    {"Net.FileFilter", {text(), text(), text()}},
    {"Net.URLRequest", {text()}},

    {"Geom.Rectangle", {number(0), number(0), number(0), number(0)}},
    {"Geom.Transform", {instance("nme.display.DisplayObject")}},
    {"Geom.Matrix", {number(1), number(0), number(0), number(1), number(0), number(0)}},
    {"Geom.Matrix3D", {numbers()}},
    {"Geom.Vector3D", {number(0), number(0), number(0), number(0)}},
    {"Geom.ColorTransform", {number(1), number(1), number(1), number(1), number(0), number(0), number(0), number(0)}},
    {"Geom.Point", {number(0), number(0)}},

    {"Text.TextFormat", {text(), value(), value(), value(), value(), value()}},
    {"Text.Font", {text(""), instance("nme.text.FontStyle"), instance("nme.text.FontType")}},
    {"Text.TextField", {}},

    {"Utils.Timer", {number(0), integer(0)}, Tracking::Timer},
    {"Utils.ByteArray", {integer(0)}},

    {"Display3D.Shaders.AGLSL.AGALMiniAssembler", {}},
    {"Display3D.Shaders.GLSL.GLSLFragmentShader", {text(), text()}},
    {"Display3D.Shaders.GLSL.GLSLVertexShader", {text(), text()}},
    {"Display3D.Shaders.GLSL.GLSLProgram", {instance("nme.display3D.Context3D")}},

    {"Sensors.Accelerometer", {}},
};

}  // namespace

std::span<const ConstructorRow> mediaConstructors() { return kRows; }

const ConstructorRow* findConstructor(const char* path) {
    for (const auto& row : kRows)
        if (std::strcmp(row.path, path) == 0) return &row;
    return nullptr;
}

}  // namespace kestrin::lua::media
