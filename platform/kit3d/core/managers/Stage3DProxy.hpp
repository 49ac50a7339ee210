#pragma once
// A view's hold on one GPU layer: the stage's layer when the view is on a stage, else a layer
// of its own. It asks the layer for a context when it has none, and configures the back buffer
// only when its size changes.
#include "kit/display/Stage3D.hpp"
#include "kit/display3D/Context3D.hpp"

namespace away3d {

class Stage3DProxy : public nme::EventDispatcher {
    RT_CLASS(Stage3DProxy)
public:
    explicit Stage3DProxy(nme::Stage3D* stage3D = nullptr, int stage3DIndex = -1,
                          rt::String profile = rt::String("baseline"));

    // The live context, requested on first use; throws when none can be had.
    nme::Context3D& context();
    rt::Dynamic get_context3D() const;
    rt::Ref<nme::Stage3D> get_stage3D() const { return stage3D_; }
    int get_stage3DIndex() const { return index_; }
    void configureBackBuffer(int width, int height, int antiAlias);
    int get_width() const { return width_; }
    int get_height() const { return height_; }
    int get_antiAlias() const { return antiAlias_; }
    double get_x() const { return stage3D_->x; }
    void set_x(double v) { stage3D_->x = v; }
    double get_y() const { return stage3D_->y; }
    void set_y(double v) { stage3D_->y = v; }
    void clear();
    void present();
    int color = 0;
    // Drops the context when the proxy made its own layer.
    void dispose();

private:
    rt::Ref<nme::Stage3D> stage3D_;
    int index_;
    rt::String profile_;
    bool ownLayer_;
    int width_ = 0, height_ = 0, antiAlias_ = 0;
    nme::Context3D* configuredFor_ = nullptr;
};

}  // namespace away3d
