#pragma once
// The root of the display list: the window's size and colour, the frame rate, focus, display
// state and the window object; it routes input (see InputRouter) and reports handler errors.
#include <functional>
#include <memory>
#include <mutex>

#include "kit/display/DisplayObjectContainer.hpp"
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

    int get_stageWidth() const { return width_; }
    void set_stageWidth(int) {}
    int get_stageHeight() const { return height_; }
    void set_stageHeight(int) {}
    double get_frameRate() const { return frameRate_; }
    void set_frameRate(double fps);
    int get_color() const { return color_; }
    void set_color(int c) { color_ = c & 0xffffff; }
    rt::Ref<InteractiveObject> get_focus() const { return focus_; }
    void set_focus(const rt::Ref<InteractiveObject>& target);
    rt::String get_displayState() const { return displayState_; }
    void set_displayState(const rt::String& state);
    rt::Dynamic get_window() const { return window_; }
    void setWindow(const rt::Dynamic& w) { window_ = w; }

    rt::String align;
    rt::String scaleMode;
    rt::String quality;
    rt::Ref<rt::Array> stage3Ds;
    rt::Ref<rt::Array> stageVideos;
    rt::Ref<Rectangle> softKeyboardRect;
    bool showDefaultContextMenu = true;

    void invalidate() { renderRequested_ = true; }
    bool takeRenderRequest() { bool r = renderRequested_; renderRequested_ = false; return r; }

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
    void setSize(int width, int height);
    double mouseStageX() const { return mouseX_; }
    double mouseStageY() const { return mouseY_; }
    void setMouse(double x, double y) { mouseX_ = x; mouseY_ = y; }
    InputRouter& input() { return *input_; }
    void setHost(StageHost* host) { host_ = host; }
    // The interactive object under a stage point; the stage itself when nothing else is hit.
    InteractiveObject* hitTarget(double x, double y);
    void setFocusFrom(const rt::Ref<InteractiveObject>& target, const char* changeType, bool shift, int keyCode);

private:
    int width_, height_, color_;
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
