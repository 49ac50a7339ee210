#pragma once
// A small readout over a view: frames per second, milliseconds per frame and the faces the
// view drew, updated every frame.
#include "kit/display/Sprite.hpp"

namespace nme {
class TextField;
}

namespace away3d {

class View3D;

class AwayFPS : public nme::Sprite {
    RT_CLASS(AwayFPS)
public:
    // Made through create, which hangs the readout and its frame listener on the new object.
    static rt::Ref<AwayFPS> create(View3D* view, double xOffset = 10, double yOffset = 10, int color = 0,
                                   double scale = 4);
    AwayFPS(View3D* view, double xOffset, double yOffset, int color, double scale);
    ~AwayFPS() override;
    double xOffset, yOffset;
    int color;
    double scale;
    double get_fps() const { return fps_; }
    double get_ms() const { return ms_; }
    rt::Ref<View3D> get_view() const;
    // One frame: counts it and refreshes the text.
    void tick(double nowMs);

private:
    rt::WeakRef<View3D> view_;
    rt::Ref<nme::TextField> label_;
    double fps_ = 0, ms_ = 0, last_ = -1, windowStart_ = -1;
    int framesInWindow_ = 0;
};

}  // namespace away3d
