#pragma once
// The root of the display list: the window's size and colour, the frame rate, focus, display
// state and the window object; it routes input (see InputRouter) and reports handler errors.
#include <functional>
#include <memory>
#include <mutex>

#include "kit/display/DisplayObjectContainer.hpp"
#include "kit/display/StageScaleMode.hpp"
#include "runtime/core/Containers.hpp"

namespace nme {

class InputRouter;
class Sprite;

// What the stage asks of whoever shows it (the application's window, or nothing in tests).
class StageHost {
public:
    virtual ~StageHost() = default;
    virtual void setDisplayState(const rt::String&) {}
    virtual void frameRateChanged(double) {}
};

class Stage : public DisplayObjectContainer {
    RT_CLASS(Stage)
public:
    Stage(int width = 800, int height = 600, int color = 0xffffff);
    ~Stage() override;

    // The window's size under noScale, the stage's own size otherwise.
    int get_stageWidth() const { return scaleMode_ == StageScaleMode::NoScale ? windowWidth_ : width_; }
    void set_stageWidth(int) {}
    int get_stageHeight() const { return scaleMode_ == StageScaleMode::NoScale ? windowHeight_ : height_; }
    void set_stageHeight(int) {}
    // StageScaleMode and StageAlign values or their texts ("noScale", "topLeft"; for align also
    // the letter codes "TL", "B", and "" for the centre). Anything else is refused.
    rt::String get_scaleMode() const;
    void set_scaleMode(const rt::Dynamic& mode);
    rt::String get_align() const;
    void set_align(const rt::Dynamic& align);
    double get_frameRate() const { return frameRate_; }
    void set_frameRate(double fps);
    int get_color() const { return color_; }
    void set_color(int c) { color_ = c & 0xffffff; }
    rt::Ref<InteractiveObject> get_focus() const { return focus_; }
    void set_focus(const rt::Ref<InteractiveObject>& target);
    const rt::String& get_displayState() const { return displayState_; }
    void set_displayState(const rt::String& state);
    rt::Dynamic get_window() const { return window_; }
    void setWindow(const rt::Dynamic& w) { window_ = w; }

    rt::String quality;
    rt::Ref<rt::Array> stage3Ds;
    rt::Ref<rt::Array> stageVideos;
    rt::Ref<Rectangle> softKeyboardRect;
    bool showDefaultContextMenu = true;

    void invalidate() { renderRequested_ = true; }
    bool takeRenderRequest() {
        bool r = renderRequested_;
        renderRequested_ = false;
        return r;
    }

    // The replaceable orientation query.
    static std::function<int()>& orientationFunction();
    static int getOrientation();

    // Called when a handler of a kit event throws; written from any thread.
    rt::Dynamic get_onUnhandledException() const;
    void set_onUnhandledException(const rt::Dynamic& fn);
    void reportUnhandledException(const rt::Dynamic& error, const rt::Dynamic& stack);
    // Runs a kit-side dispatch, sending anything a handler throws to reportUnhandledException.
    void guard(const std::function<void()>& dispatch);

    // ---- kit internals ----
    // Sets the stage's own size (and the window's to match).
    void setSize(int width, int height);
    // The window shows the stage at another size: under noScale the stage takes the window's
    // size (and says "resize"), otherwise the scale mode and alignment fit the stage into it.
    void setWindowSize(int width, int height);
    int windowWidth() const { return windowWidth_; }
    int windowHeight() const { return windowHeight_; }
    // Stage coordinates to window pixels, and back for the pointer.
    geom::Affine viewMatrix() const;
    geom::Vec2 windowToStage(double x, double y) const { return viewMatrix().inverse().map(x, y); }
    double mouseStageX() const { return mouseX_; }
    double mouseStageY() const { return mouseY_; }
    void setMouse(double x, double y) {
        mouseX_ = x;
        mouseY_ = y;
    }
    InputRouter& input() { return *input_; }
    void setHost(StageHost* host) { host_ = host; }
    // The interactive object under a stage point; the stage itself when nothing else is hit.
    InteractiveObject* hitTarget(double x, double y);
    void setFocusFrom(const rt::Ref<InteractiveObject>& target, const char* changeType, bool shift, int keyCode);

private:
    int width_, height_, color_;
    int windowWidth_, windowHeight_;
    StageScaleMode scaleMode_ = StageScaleMode::ShowAll;
    bool alignTop_ = false, alignBottom_ = false, alignLeft_ = false, alignRight_ = false;
    double frameRate_ = 60;
    double mouseX_ = 0, mouseY_ = 0;
    rt::Ref<InteractiveObject> focus_;
    rt::String displayState_;
    rt::Dynamic window_;
    bool renderRequested_ = false;
    mutable std::mutex slotLock_;
    rt::Dynamic onUnhandledException_;
    std::unique_ptr<InputRouter> input_;
    StageHost* host_ = nullptr;
};

}  // namespace nme
