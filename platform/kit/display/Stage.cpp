#include "kit/display/Stage.hpp"

#include "kit/display/InputRouter.hpp"
#include "kit/display/Stage3D.hpp"
#include "kit/display/StageDisplayState.hpp"
#include "kit/events/FocusEvent.hpp"
#include "runtime/core/ClassBuilder.hpp"
#include "runtime/core/Error.hpp"
#include "runtime/core/Trace.hpp"

namespace nme {

Stage::Stage(int width, int height, int color)
    : DisplayObjectContainer("Stage"), align(""), scaleMode("showAll"), quality("high"),
      stage3Ds(rt::make<rt::Array>()), stageVideos(rt::make<rt::Array>()), softKeyboardRect(rt::make<Rectangle>()),
      width_(width), height_(height), color_(color & 0xffffff), displayState_("normal"),
      input_(std::make_unique<InputRouter>(*this)) {
    setStageLink(this);
    stage3Ds->push(rt::Dynamic(rt::make<Stage3D>()));
}

Stage::~Stage() = default;

void Stage::set_frameRate(double fps) {
    frameRate_ = fps > 0 && fps < 1000 ? fps : frameRate_;
    if (host_) host_->frameRateChanged(frameRate_);
}

void Stage::set_displayState(const rt::String& state) {
    if (state.isNull()) return;
    // The enumeration value (text "FULL_SCREEN") and the conventional text ("fullScreen") alike.
    displayState_ = kitEnumText(stageDisplayStateEnum(), int(rt::fromDynamic<StageDisplayState>(rt::Dynamic(state))));
    if (host_) host_->setDisplayState(state);
}

void Stage::setSize(int width, int height) {
    if (width == width_ && height == height_) return;
    width_ = width;
    height_ = height;
    guard([&] { dispatchEvent(rt::make<Event>(rt::String("resize"))); });
}

std::function<int()>& Stage::orientationFunction() {
    static std::function<int()> fn;
    return fn;
}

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
    auto* io = dynamic_cast<InteractiveObject*>(hit);
    return io ? io : this;
}

void Stage::set_focus(const rt::Ref<InteractiveObject>& target) { setFocusFrom(target, nullptr, false, 0); }

void Stage::setFocusFrom(const rt::Ref<InteractiveObject>& target, const char* changeType, bool shift, int keyCode) {
    rt::Ref<InteractiveObject> next = target.get() == this ? nullptr : target;
    if (next == focus_) return;
    rt::Ref<InteractiveObject> old = focus_;
    if (changeType && old) {
        auto change = rt::make<FocusEvent>(rt::String(changeType), true, true, next, shift, keyCode);
        old->dispatchEvent(change);
        if (change->isDefaultPrevented()) return;
    }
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
        .field<&Stage::align>("align")
        .field<&Stage::scaleMode>("scaleMode")
        .field<&Stage::quality>("quality")
        .field<&Stage::stage3Ds>("stage3Ds", false)
        .field<&Stage::stageVideos>("stageVideos", false)
        .field<&Stage::softKeyboardRect>("softKeyboardRect")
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
