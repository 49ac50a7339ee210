#pragma once
// A display object that shows one scene through one camera: render() draws the scene into the
// view's GPU layer (the stage's layer while the view is on a stage, one of its own otherwise),
// which the stage shows below the display list where the view stands. Pointer events on the
// view become 3D mouse events on the entity under the pointer.
#include "kit/display/Sprite.hpp"
#include "kit3d/cameras/Camera3D.hpp"
#include "kit3d/containers/Scene3D.hpp"
#include "kit3d/core/managers/Mouse3DManager.hpp"
#include "kit3d/core/managers/Stage3DProxy.hpp"
#include "kit3d/core/render/RendererBase.hpp"

namespace nme {
class BitmapData;
}

namespace away3d {

class RendererBase;
class RaycastPicker;
class Mouse3DManager;
class Touch3DManager;
class Stage3DProxy;
class EntityCollector;
class Texture2DBase;

class View3D : public nme::Sprite {
    RT_CLASS(View3D)
public:
    View3D(Scene3D* scene = nullptr, Camera3D* camera = nullptr, RendererBase* renderer = nullptr,
           bool forceSoftware = false, const rt::String& profile = rt::String("baseline"), int contextIndex = -1);
    ~View3D() override;

    rt::Ref<Scene3D> get_scene() const { return scene_; }
    void set_scene(Scene3D* s);
    rt::Ref<Camera3D> get_camera() const { return camera_; }
    void set_camera(Camera3D* c);
    rt::Ref<RendererBase> get_renderer() const { return renderer_; }
    void set_renderer(RendererBase* r);
    // The size drawn; 0 takes the stage's size while on a stage.
    double get_viewWidth() const { return width_; }
    void set_viewWidth(double w) { width_ = w; }
    double get_viewHeight() const { return height_; }
    void set_viewHeight(double h) { height_ = h; }
    int drawWidth();
    int drawHeight();

    int antiAlias = 0;
    int backgroundColor = 0;
    double backgroundAlpha = 1;
    bool shareContext = false;  // another owner clears and presents the layer
    bool layeredView = false;
    bool forceSoftware;
    rt::String profile;
    int contextIndex;
    rt::Ref<Texture2DBase> get_background() const;
    void set_background(Texture2DBase* t);

    // Draws one frame and presents it.
    void render();
    // Draws one frame into `destination` (and presents it).
    void renderToBitmapData(nme::BitmapData* destination);
    int get_renderedFacesCount() const { return facesCount_; }
    double get_deltaTime() const { return deltaTime_; }

    // Screen pixel (x, y) of the view and depth to the scene, and back.
    rt::Ref<nme::Vector3D> project(const nme::Vector3D* point);
    rt::Ref<nme::Vector3D> unproject(double screenX, double screenY, double screenZ);
    rt::Ref<nme::Vector3D> getRay(double screenX, double screenY, double screenZ);
    void screenRay(double x, double y, geom::Vec3* origin, geom::Vec3* direction);

    rt::Ref<RaycastPicker> get_mousePicker() const { return mousePicker_; }
    void set_mousePicker(RaycastPicker* p);
    rt::Ref<Mouse3DManager> get_mouse3DManager() {
        listen();
        return mouse_;
    }
    // Starts turning pointer events into 3D mouse events (the first render does it too).
    void listen();
    rt::Ref<Touch3DManager> get_touch3DManager() const { return touch_; }
    rt::Ref<Stage3DProxy> get_stage3DProxy();
    void set_stage3DProxy(Stage3DProxy* proxy);
    rt::Ref<EntityCollector> get_entityCollector() const { return collector_; }
    bool forceMouseMove = false;

    virtual void dispose();
    bool get_disposed() const { return disposed_; }

    geom::Box contentBounds() override;
    bool contentHitTest(double x, double y) override;

private:
    void drawFrame();
    Stage3DProxy& proxy();
    rt::Ref<Scene3D> scene_;
    rt::Ref<Camera3D> camera_;
    rt::Ref<RendererBase> renderer_;
    rt::Ref<RaycastPicker> mousePicker_;
    rt::Ref<Mouse3DManager> mouse_;
    rt::Ref<Touch3DManager> touch_;
    rt::Ref<Stage3DProxy> proxy_;
    rt::Ref<EntityCollector> collector_;
    double width_ = 0, height_ = 0;
    int facesCount_ = 0;
    double deltaTime_ = 0;
    double lastFrame_ = -1;
    bool disposed_ = false;
    bool listening_ = false;
};

}  // namespace away3d
