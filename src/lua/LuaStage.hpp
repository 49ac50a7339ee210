#pragma once
// The stage a run's scripts see: a container the run view puts on the real stage. Its size,
// frame rate, colour, focus and layers are the real stage's, read at each access; listeners added on
// it land on the real stage; its parent reads null.
#include "kit/display/DisplayObjectContainer.hpp"
#include "lua/LuaWindow.hpp"
#include "runtime/core/Containers.hpp"

namespace nme {
class Rectangle;
}

namespace kestrin::lua {

class LuaStage : public nme::DisplayObjectContainer {
    RT_CLASS(LuaStage)
public:
    LuaStage();

    rt::Ref<LuaWindow> get_window() const { return window_; }
    int get_stageWidth() const;
    int get_stageHeight() const;
    double get_frameRate() const;
    // Throws "Frame rate must be in 12...1000 range" outside 12..1000 (NaN included).
    double set_frameRate(double rate);
    int get_color() const;
    int set_color(int color);
    rt::Ref<nme::Rectangle> get_softKeyboardRect() const;
    rt::Ref<rt::Array> get_stage3Ds() const;
    rt::Ref<rt::Array> get_stageVideos() const;
    // The real stage's keyboard focus; null, the proxy and the stage itself clear it. Anything
    // but an interactive object is refused.
    rt::Ref<nme::InteractiveObject> get_focus() const;
    rt::Dynamic set_focus(const rt::Dynamic& target);
    static int getOrientation();

    void addEventListener(const rt::String& type, const rt::Dynamic& listener, bool useCapture = false,
                          int priority = 0, bool useWeakReference = false) override;
    void removeEventListener(const rt::String& type, const rt::Dynamic& listener, bool useCapture = false) override;
    rt::Ref<nme::DisplayObjectContainer> get_parent() override { return nullptr; }

private:
    rt::Ref<LuaWindow> window_;
};

}  // namespace kestrin::lua
