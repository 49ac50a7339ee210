/*
 * Implements the stage: its size weighed against the window's, scale mode and alignment turned
 * into a view matrix, frame rate and display state passed to an optional host, focus changes with
 * their events, and the reporting of exceptions thrown by handlers. Kit-side dispatches run
 * through guard, which hands anything thrown to reportUnhandledException; that either calls the
 * script's onUnhandledException or traces the error.
 */
#include "kit/display/Stage.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "kit/display/InputRouter.hpp"
#include "kit/display/Stage3D.hpp"
#include "kit/display/StageAlign.hpp"
#include "kit/display/StageDisplayState.hpp"
#include "kit/display/StageVideoMaker.hpp"
#include "kit/errors/Error.hpp"
#include "kit/events/FocusEvent.hpp"
#include "runtime/core/ClassBuilder.hpp"
#include "runtime/core/Error.hpp"
#include "runtime/core/Trace.hpp"

namespace nme {

// The colour keeps its low 24 bits, the window starts at the stage's size and the stage starts
// with one Stage3D; video planes are added only when a video maker is installed.
Stage::Stage(int width, int height, int color)
    : DisplayObjectContainer("Stage"),
      quality("high"),
      stage3Ds(rt::make<rt::Array>()),
      stageVideos(rt::make<rt::Array>()),
      softKeyboardRect(rt::make<Rectangle>()),
      width_(width),
      height_(height),
      color_(color & 0xffffff),
      windowWidth_(width),
      windowHeight_(height),
      displayState_("normal"),
      input_(std::make_unique<InputRouter>(*this)) {
    setStageLink(this);
    stage3Ds->push(rt::Dynamic(rt::make<Stage3D>()));
    if (auto& make = stageVideoMaker()) make(*stageVideos);
}

// A function-local slot that stays empty until something assigns it; each Stage made afterwards
// calls it once in its constructor.
std::function<void(rt::Array&)>& stageVideoMaker() {
    static std::function<void(rt::Array&)> make;
    return make;
}

Stage::~Stage() = default;

void Stage::set_frameRate(double fps) {
    // Rates outside (0, 1000], and NaN, keep the previous rate, and the host is told the resulting
    // rate either way; setting 0 on a new stage leaves 60 and reports 60.
    frameRate_ = fps > 0 && fps <= 1000 ? fps : frameRate_;
    if (host_) host_->frameRateChanged(frameRate_);
}

void Stage::set_displayState(const rt::String& state) {
    // A null state is ignored; the stored text comes from the enum table, while the host receives
    // the string as given.
    if (state.isNull()) return;
    // The enumeration value (text "FULL_SCREEN") and the conventional text ("fullScreen") alike.
    displayState_ = kitEnumText(stageDisplayStateEnum(), int(rt::fromDynamic<StageDisplayState>(rt::Dynamic(state))));
    if (host_) host_->setDisplayState(state);
}

void Stage::setSize(int width, int height) {
    // The test uses the size scripts see (the window's under noScale) and is made before both
    // sizes are overwritten; guard reports a throwing resize handler instead of letting the
    // exception propagate.
    const bool changed = width != get_stageWidth() || height != get_stageHeight();
    width_ = windowWidth_ = width;
    height_ = windowHeight_ = height;
    if (changed) guard([&] { dispatchEvent(rt::make<Event>(rt::String("resize"))); });
}

void Stage::setWindowSize(int width, int height) {
    // Non-positive or unchanged sizes are ignored. Only under noScale does the visible stage size
    // follow the window, so only then is resize sent.
    if (width <= 0 || height <= 0 || (width == windowWidth_ && height == windowHeight_)) return;
    windowWidth_ = width;
    windowHeight_ = height;
    if (scaleMode_ == StageScaleMode::NoScale) guard([&] { dispatchEvent(rt::make<Event>(rt::String("resize"))); });
}

rt::String Stage::get_scaleMode() const { return kitEnumText(stageScaleModeEnum(), int(scaleMode_)); }

void Stage::set_scaleMode(const rt::Dynamic& mode) {
    const int index = kitEnumIndex(stageScaleModeEnum(), mode, -1);
    // Anything kitEnumIndex cannot place, for which it returns -1 here, is refused with
    // ArgumentError 2008.
    if (index < 0) throwKitError<ArgumentError>(2008, "Parameter scaleMode must be one of the accepted values.");
    scaleMode_ = StageScaleMode(index);
}

rt::String Stage::get_align() const {
    // Builds the conventional text: top with left gives "topLeft", left alone gives "left", and no
    // flags give "" for the centre.
    std::string text = alignTop_ ? "top" : alignBottom_ ? "bottom" : "";
    const char* side = alignLeft_ ? "left" : alignRight_ ? "right" : nullptr;
    if (side) text += text.empty() ? side : side[0] == 'l' ? "Left" : "Right";
    return rt::String(text);
}

void Stage::set_align(const rt::Dynamic& align) {
    std::string letters;
    // Null means the centre. A StageAlign value maps by its index into the codes table, so
    // BOTTOM_LEFT (index 6) becomes "BL". A string is upper-cased and may hold only T, B, L and R,
    // so "tl" becomes "TL" and "" centres.
    if (align.isNull()) {
        letters = "";
    } else if (int index = kitEnumIndex(stageAlignEnum(), align, -1); index >= 0) {
        static const char* const codes[] = {"TR", "TL", "T", "R", "L", "BR", "BL", "B"};
        letters = codes[index];
    } else if (align.isString()) {
        letters = align.rawString().str();
        for (char& c : letters) c = char(std::toupper(static_cast<unsigned char>(c)));
        if (letters.find_first_not_of("TBLR") != std::string::npos)
            throwKitError<ArgumentError>(2008, "Parameter align must be one of the accepted values.");
    } else {
        throwKitError<ArgumentError>(2008, "Parameter align must be one of the accepted values.");
    }
    // Top wins over bottom and left over right, as when both letters are given.
    alignTop_ = letters.find('T') != std::string::npos;
    alignBottom_ = !alignTop_ && letters.find('B') != std::string::npos;
    alignLeft_ = letters.find('L') != std::string::npos;
    alignRight_ = !alignLeft_ && letters.find('R') != std::string::npos;
}

geom::Affine Stage::viewMatrix() const {
    if (width_ <= 0 || height_ <= 0) return {};
    // Example under showAll: an 800x600 stage in a 1000x600 window gives fx 1.25, fy 1 and scale
    // 1, and 200 spare columns, centred, shift the stage 100 right. Under noBorder the scale is
    // 1.25, the stage is 750 high and ty is floor(-150 / 2) = -75.
    const double fx = double(windowWidth_) / width_, fy = double(windowHeight_) / height_;
    double sx = 1, sy = 1;
    switch (scaleMode_) {
        case StageScaleMode::NoScale:
            break;
        case StageScaleMode::ExactFit:
            sx = fx, sy = fy;
            break;
        case StageScaleMode::ShowAll:
            sx = sy = std::min(fx, fy);
            break;
        case StageScaleMode::NoBorder:
            sx = sy = std::max(fx, fy);
            break;
    }
    // The room left over (negative when the stage overflows) goes to the side away from the
    // alignment, half to each side when centred; whole pixels keep the content sharp.
    const double freeX = windowWidth_ - width_ * sx, freeY = windowHeight_ - height_ * sy;
    const double tx = alignLeft_ ? 0 : alignRight_ ? freeX : std::floor(freeX / 2);
    const double ty = alignTop_ ? 0 : alignBottom_ ? freeY : std::floor(freeY / 2);
    return {sx, 0, 0, sy, tx, ty};
}

std::function<int()>& Stage::orientationFunction() {
    static std::function<int()> fn;
    return fn;
}

// Without an installed orientation function the answer is 1, the OrientationPortrait constant
// registered below.
int Stage::getOrientation() {
    auto& fn = orientationFunction();
    return fn ? fn() : 1;  // portrait, the one orientation a desktop window has
}

rt::Dynamic Stage::get_onUnhandledException() const {
    std::lock_guard<std::mutex> g(slotLock_);
    return onUnhandledException_;
}

void Stage::set_onUnhandledException(const rt::Dynamic& fn) {
    std::lock_guard<std::mutex> g(slotLock_);
    onUnhandledException_ = fn;
}

void Stage::reportUnhandledException(const rt::Dynamic& error, const rt::Dynamic& stack) {
    // The handler is copied out under the lock and called without it, so a handler that replaces
    // the slot does not deadlock on the non-recursive mutex.
    rt::Dynamic fn = get_onUnhandledException();
    if (fn.isNull()) {
        rt::trace(rt::Dynamic(rt::String("Uncaught exception: ") + rt::toString(error)));
        return;
    }
    const rt::Dynamic args[] = {error, stack};
    try {
        rt::callFunction(fn, rt::Args(args));
    } catch (...) {
        rt::trace(rt::Dynamic(rt::String("Error in onUnhandledException: ") + rt::describeCurrentException()));
    }
}

void Stage::guard(const std::function<void()>& dispatch) {
    try {
        dispatch();
    } catch (const rt::Thrown& e) {
        auto stack = rt::make<rt::Array>();
        for (auto& frame : e.stack()) stack->push(rt::Dynamic(frame));
        reportUnhandledException(e.value(), rt::Dynamic(stack));
    } catch (...) {
        reportUnhandledException(rt::currentExceptionValue(), rt::Dynamic(rt::make<rt::Array>()));
    }
}

InteractiveObject* Stage::hitTarget(double x, double y) {
    DisplayObject* hit = findTarget(x, y);
    // Hits that are null or not interactive fall back to the stage, so the result is never null.
    auto* io = dynamic_cast<InteractiveObject*>(hit);
    return io ? io : this;
}

void Stage::set_focus(const rt::Ref<InteractiveObject>& target) { setFocusFrom(target, nullptr, false, 0); }

void Stage::setFocusFrom(const rt::Ref<InteractiveObject>& target, const char* changeType, bool shift, int keyCode) {
    // Focusing the stage means focusing nothing, and a target equal to the current focus changes
    // nothing and sends no events.
    rt::Ref<InteractiveObject> next = target.get() == this ? nullptr : target;
    if (next == focus_) return;
    rt::Ref<InteractiveObject> old = focus_;
    // Given a change type, the old focus first gets a FocusEvent of that type built with the next
    // target; if a handler prevents its default, the focus stays where it was.
    if (changeType && old) {
        auto change = rt::make<FocusEvent>(rt::String(changeType), true, true, next, shift, keyCode);
        old->dispatchEvent(change);
        if (change->isDefaultPrevented()) return;
    }
    // focus_ changes before focusOut and focusIn are sent, so their handlers already see the new
    // focus; each event is built with the other object.
    focus_ = next;
    if (old) old->dispatchEvent(rt::make<FocusEvent>(rt::String("focusOut"), true, false, next, shift, keyCode));
    if (next) next->dispatchEvent(rt::make<FocusEvent>(rt::String("focusIn"), true, false, old, shift, keyCode));
}

RT_REGISTER(Stage, "nme.display.Stage", [](rt::ClassBuilder<Stage>& b) {
    b.extends<DisplayObjectContainer>()
        .property<&Stage::get_stageWidth, &Stage::set_stageWidth>("stageWidth")
        .property<&Stage::get_stageHeight, &Stage::set_stageHeight>("stageHeight")
        .property<&Stage::get_frameRate, &Stage::set_frameRate>("frameRate")
        .property<&Stage::get_color, &Stage::set_color>("color")
        .property<&Stage::get_focus, &Stage::set_focus>("focus")
        .property<&Stage::get_displayState, &Stage::set_displayState>("displayState")
        .property<&Stage::get_window>("window")
        .property<&Stage::get_onUnhandledException, &Stage::set_onUnhandledException>("onUnhandledException")
        .property<&Stage::get_align, &Stage::set_align>("align")
        .property<&Stage::get_scaleMode, &Stage::set_scaleMode>("scaleMode")
        .field<&Stage::quality>("quality")
        .field<&Stage::stage3Ds>("stage3Ds", false)
        .field<&Stage::stageVideos>("stageVideos", false)
        .field<&Stage::softKeyboardRect>("softKeyboardRect", rt::nullable)
        .field<&Stage::showDefaultContextMenu>("showDefaultContextMenu")
        .method<&Stage::invalidate>("invalidate")
        .staticMethod<&Stage::getOrientation>("getOrientation")
        .constant("OrientationPortrait", 1)
        .constant("OrientationPortraitUpsideDown", 2)
        .constant("OrientationLandscapeRight", 3)
        .constant("OrientationLandscapeLeft", 4)
        .constant("OrientationFaceUp", 5)
        .constant("OrientationFaceDown", 6);
});

}  // namespace nme
