/*
 * Lists each name under Lib.Media with the kit class it exposes, given by its script name, and the
 * kind of entry: a Binding, a ClassObject or Constants. mediaLayout hands the list out in its
 * written order. Every constructor row's path appears here as a Binding, so findConstructor finds
 * its `new`; bindings such as Camera, System or Events.StageVideoEvent have no row, and
 * findConstructor gives nullptr for them. A path need not mirror the kit's package:
 * Display3D.Shaders.AGLSL.AGALMiniAssembler names nme.utils.AGALMiniAssembler. The last field is
 * null in every entry.
 */
#include "lua/api/media/MediaLayout.hpp"

namespace kestrin::lua::media {
namespace {

// One-letter names for the three entry kinds keep each entry on one line.
constexpr EntryKind B = EntryKind::Binding;
constexpr EntryKind O = EntryKind::ClassObject;
constexpr EntryKind C = EntryKind::Constants;
// Only Binding entries set it: BitmapData, Tilesheet, every Events binding, URLRequest and
// TextFormatAlign. Every other entry passes false.
constexpr bool K = true;  // the binding carries the class's constants

// Entries are grouped by the first part of their path, in the same group order as the constructor
// rows, with extra groups such as UI, and no path appears twice. Several classes that rows take as
// instance parameters, such as nme.display.LineScaleMode or nme.text.FontStyle, are listed here
// too, under the same name the row resolves.
const LayoutEntry kLayout[] = {
    {"Display.Bitmap", B, "nme.display.Bitmap", false, nullptr},
    {"Display.BitmapData", B, "nme.display.BitmapData", K, nullptr},
    {"Display.BitmapDataChannel", C, "nme.display.BitmapDataChannel", false, nullptr},
    {"Display.BlendMode", B, "nme.display.BlendMode", false, nullptr},
    {"Display.CapsStyle", B, "nme.display.CapsStyle", false, nullptr},
    {"Display.FPS", B, "nme.display.FPS", false, nullptr},
    {"Display.GradientType", O, "nme.display.GradientType", false, nullptr},
    {"Display.GraphicsBitmapFill", B, "nme.display.GraphicsBitmapFill", false, nullptr},
    {"Display.GraphicsEndFill", B, "nme.display.GraphicsEndFill", false, nullptr},
    {"Display.GraphicsGradientFill", B, "nme.display.GraphicsGradientFill", false, nullptr},
    {"Display.GraphicsPath", B, "nme.display.GraphicsPath", false, nullptr},
    {"Display.GraphicsPathCommand", C, "nme.display.GraphicsPathCommand", false, nullptr},
    {"Display.GraphicsPathWinding", C, "nme.display.GraphicsPathWinding", false, nullptr},
    {"Display.GraphicsSolidFill", B, "nme.display.GraphicsSolidFill", false, nullptr},
    {"Display.GraphicsStroke", B, "nme.display.GraphicsStroke", false, nullptr},
    {"Display.InterpolationMethod", O, "nme.display.InterpolationMethod", false, nullptr},
    {"Display.JointStyle", O, "nme.display.JointStyle", false, nullptr},
    {"Display.LineScaleMode", B, "nme.display.LineScaleMode", false, nullptr},
    {"Display.Loader", B, "nme.display.Loader", false, nullptr},
    {"Display.PixelSnapping", B, "nme.display.PixelSnapping", false, nullptr},
    {"Display.Shape", B, "nme.display.Shape", false, nullptr},
    {"Display.SpreadMethod", O, "nme.display.SpreadMethod", false, nullptr},
    {"Display.Sprite", B, "nme.display.Sprite", false, nullptr},
    {"Display.Tilesheet", B, "nme.display.Tilesheet", K, nullptr},
    {"Display.TriangleCulling", O, "nme.display.TriangleCulling", false, nullptr},

    {"Audio.Sound", B, "nme.media.Sound", false, nullptr},
    {"Audio.SoundTransform", B, "nme.media.SoundTransform", false, nullptr},

    {"FileSystem.File", B, "nme.filesystem.File", false, nullptr},

    {"Events.AccelerometerEvent", B, "nme.events.AccelerometerEvent", K, nullptr},
    {"Events.AsyncErrorEvent", B, "nme.events.AsyncErrorEvent", K, nullptr},
    {"Events.ErrorEvent", B, "nme.events.ErrorEvent", K, nullptr},
    {"Events.Event", B, "nme.events.Event", K, nullptr},
    {"Events.FocusEvent", B, "nme.events.FocusEvent", K, nullptr},
    {"Events.HTTPStatusEvent", B, "nme.events.HTTPStatusEvent", K, nullptr},
    {"Events.IOErrorEvent", B, "nme.events.IOErrorEvent", K, nullptr},
    {"Events.KeyboardEvent", B, "nme.events.KeyboardEvent", K, nullptr},
    {"Events.MouseEvent", B, "nme.events.MouseEvent", K, nullptr},
    {"Events.NetStatusEvent", B, "nme.events.NetStatusEvent", K, nullptr},
    {"Events.ProgressEvent", B, "nme.events.ProgressEvent", K, nullptr},
    {"Events.SoftKeyboardEvent", B, "nme.events.SoftKeyboardEvent", K, nullptr},
    {"Events.StageVideoEvent", B, "nme.events.StageVideoEvent", K, nullptr},
    {"Events.TextEvent", B, "nme.events.TextEvent", K, nullptr},
    {"Events.TimerEvent", B, "nme.events.TimerEvent", K, nullptr},
    {"Events.TouchEvent", B, "nme.events.TouchEvent", K, nullptr},

    {"Filters.BitmapFilterQuality", O, "nme.filters.BitmapFilterQuality", false, nullptr},
    {"Filters.BlurFilter", B, "nme.filters.BlurFilter", false, nullptr},
    {"Filters.ColorMatrixFilter", B, "nme.filters.ColorMatrixFilter", false, nullptr},
    {"Filters.DropShadowFilter", B, "nme.filters.DropShadowFilter", false, nullptr},
    {"Filters.GlowFilter", B, "nme.filters.GlowFilter", false, nullptr},

    {"Clipboard", B, "nme.desktop.Clipboard", false, nullptr},
    {"Camera", B, "nme.media.Camera", false, nullptr},
    {"Capabilities", B, "nme.system.Capabilities", false, nullptr},

    {"UI.Keyboard", C, "nme.ui.Keyboard", false, nullptr},
    {"UI.Multitouch", O, "nme.ui.Multitouch", false, nullptr},
    {"UI.MultitouchInputMode", O, "nme.ui.MultitouchInputMode", false, nullptr},

    {"Net.FileFilter", B, "nme.net.FileFilter", false, nullptr},
    {"Net.NetConnection", B, "nme.net.NetConnection", false, nullptr},
    {"Net.NetStream", B, "nme.net.NetStream", false, nullptr},
    {"Net.URLLoader", B, "nme.net.URLLoader", false, nullptr},
    {"Net.URLLoaderDataFormat", O, "nme.net.URLLoaderDataFormat", false, nullptr},
    {"Net.URLRequest", B, "nme.net.URLRequest", K, nullptr},
    {"Net.URLRequestMethod", C, "nme.net.URLRequestMethod", false, nullptr},
    {"Net.URLVariables", B, "nme.net.URLVariables", false, nullptr},

    {"System", B, "nme.system.System", false, nullptr},

    {"Geom.ColorTransform", B, "nme.geom.ColorTransform", false, nullptr},
    {"Geom.Matrix", B, "nme.geom.Matrix", false, nullptr},
    {"Geom.Matrix3D", B, "nme.geom.Matrix3D", false, nullptr},
    {"Geom.Orientation3D", C, "nme.geom.Orientation3D", false, nullptr},
    {"Geom.Point", B, "nme.geom.Point", false, nullptr},
    {"Geom.Rectangle", B, "nme.geom.Rectangle", false, nullptr},
    {"Geom.Transform", B, "nme.geom.Transform", false, nullptr},
    {"Geom.Vector3D", B, "nme.geom.Vector3D", false, nullptr},

    {"ClipboardFormats", B, "nme.desktop.ClipboardFormats", false, nullptr},

    {"Text.AntiAliasType", O, "nme.text.AntiAliasType", false, nullptr},
    {"Text.Font", B, "nme.text.Font", false, nullptr},
    {"Text.FontStyle", B, "nme.text.FontStyle", false, nullptr},
    {"Text.FontType", B, "nme.text.FontType", false, nullptr},
    {"Text.SoftKeyboardType", C, "nme.text.SoftKeyboardType", false, nullptr},
    {"Text.TextField", B, "nme.text.TextField", false, nullptr},
    {"Text.TextFieldAutoSize", B, "nme.text.TextFieldAutoSize", false, nullptr},
    {"Text.TextFieldType", B, "nme.text.TextFieldType", false, nullptr},
    {"Text.TextFormat", B, "nme.text.TextFormat", false, nullptr},
    {"Text.TextFormatAlign", B, "nme.text.TextFormatAlign", K, nullptr},

    {"Utils.ByteArray", B, "nme.utils.ByteArray", false, nullptr},
    {"Utils.CompressionAlgorithm", O, "nme.utils.CompressionAlgorithm", false, nullptr},
    {"Utils.Endian", C, "nme.utils.Endian", false, nullptr},
    {"Utils.Timer", B, "nme.utils.Timer", false, nullptr},

    {"Display3D.Context3DBlendFactor", C, "nme.display3D.Context3DBlendFactor", false, nullptr},
    {"Display3D.Context3DClearMask", C, "nme.display3D.Context3DClearMask", false, nullptr},
    {"Display3D.Context3DCompareMode", C, "nme.display3D.Context3DCompareMode", false, nullptr},
    {"Display3D.Context3DMipFilter", O, "nme.display3D.Context3DMipFilter", false, nullptr},
    {"Display3D.Context3DProgramType", O, "nme.display3D.Context3DProgramType", false, nullptr},
    {"Display3D.Context3DTextureFilter", O, "nme.display3D.Context3DTextureFilter", false, nullptr},
    {"Display3D.Context3DTextureFormat", O, "nme.display3D.Context3DTextureFormat", false, nullptr},
    {"Display3D.Context3DTriangleFace", C, "nme.display3D.Context3DTriangleFace", false, nullptr},
    {"Display3D.Context3DVertexBufferFormat", O, "nme.display3D.Context3DVertexBufferFormat", false, nullptr},
    {"Display3D.Context3DWrapMode", O, "nme.display3D.Context3DWrapMode", false, nullptr},
    {"Display3D.Shaders.AGLSL.AGALMiniAssembler", B, "nme.utils.AGALMiniAssembler", false, nullptr},
    {"Display3D.Shaders.GLSL.GLSLFragmentShader", B, "nme.display3D.shaders.glsl.GLSLFragmentShader", false, nullptr},
    {"Display3D.Shaders.GLSL.GLSLVertexShader", B, "nme.display3D.shaders.glsl.GLSLVertexShader", false, nullptr},
    {"Display3D.Shaders.GLSL.GLSLProgram", B, "nme.display3D.shaders.glsl.GLSLProgram", false, nullptr},

    {"CameraPosition", C, "nme.media.CameraPosition", false, nullptr},

    {"Sensors.Accelerometer", B, "nme.sensors.Accelerometer", false, nullptr},
};

}  // namespace

// The span views the static array and stays valid for the whole run; unlike the constructor rows,
// there is no lookup by path, so a reader walks the entries in order.
std::span<const LayoutEntry> mediaLayout() { return kLayout; }

}  // namespace kestrin::lua::media
