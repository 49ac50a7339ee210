// The Env operations that stand on the display kit: set-up, asset paths, millimetres, bitmaps
// and the time stamp.
#include "app/Env.hpp"
#include "kit/app/Assets.hpp"
#include "kit/app/Lib.hpp"
#include "kit/display/Bitmap.hpp"
#include "kit/display/BitmapData.hpp"
#include "kit/display/Stage.hpp"
#include "kit/filesystem/File.hpp"
#include "kit/system/Capabilities.hpp"
#include "kit/text/Font.hpp"
#include "kit/utils/PollTimer.hpp"
#include "runtime/core/Trace.hpp"

namespace kestrin {

namespace {

// The font's name, or the setting as it was when the asset cannot be loaded.
rt::String fontNameOf(const char* asset, const rt::String& current) {
    // A missing asset, or one that is not a Font, leaves the pointer null; that, or a font without
    // a name, keeps the current setting.
    auto* font = nme::Assets::getFont(rt::String(asset)).as<nme::Font>();
    return font && !font->get_fontName().isNull() ? font->get_fontName() : current;
}

}  // namespace

void Env::setup() {
    // From here on, trace output goes through Env::log, so it takes the
    // className->methodName[line] form and stays silent under UNIT_TESTING.
    rt::setTrace(&Env::log);
    // Without a stage the stage settings are skipped, but the fonts are still looked up.
    if (rt::Ref<nme::Stage> stage = nme::Lib::get_stage()) {
        stage->set_align(rt::Dynamic(rt::String("topLeft")));
        stage->set_scaleMode(rt::Dynamic(rt::String("noScale")));
        stage->quality = rt::String("best");
    }
    defaultSystemFontName = fontNameOf("assets/fonts/DejaVuSansMono.ttf", defaultSystemFontName);
    defaultSystemBoldFontName = fontNameOf("assets/fonts/DejaVuSansMono-Bold.ttf", defaultSystemBoldFontName);
}

rt::String Env::getPathToAssetFile(const rt::String& name) {
    // The path is only built as text under the application directory; it is not checked that the
    // file exists.
    return nme::File::applicationDirectory()->get_nativePath() + "/Contents/Resources/assets/" + name;
}

// There are 25.4 mm to an inch: at 96 dpi with SCALE 1, 25.4 mm give 96 pixels, and pixelsToMm
// reverses this.
double Env::mmToPixels(double mm) { return mm / 25.4 * nme::Capabilities::screenDPI() * SCALE; }

double Env::pixelsToMm(double px) { return px * 25.4 / (nme::Capabilities::screenDPI() * SCALE); }

void Env::disposeBitmapData(const rt::Dynamic& bitmapData) {
    if (auto* data = bitmapData.as<nme::BitmapData>()) data->dispose();
}

rt::Dynamic Env::createBitmapData(int width, int height, bool transparent) {
    return rt::Dynamic(rt::make<nme::BitmapData>(width, height, transparent, 0u));
}

void Env::disposeBitmap(const rt::Dynamic& bitmap) {
    auto* b = bitmap.as<nme::Bitmap>();
    if (!b) return;
    // The data is disposed and then detached, so the bitmap no longer refers to data that has been
    // disposed.
    if (rt::Ref<nme::BitmapData> data = b->get_bitmapData()) data->dispose();
    b->set_bitmapData(nullptr);
}

// The clock reading is divided by 1000, so a reading of 2500 gives a stamp of 2.5.
double Env::getCurrentTimeStamp() { return nme::PollTimer::now() / 1000.0; }

}  // namespace kestrin
