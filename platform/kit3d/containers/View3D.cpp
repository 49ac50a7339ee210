/*
 * A display-list sprite that draws a scene through a camera and renderer into a Stage3D layer
 * reached through a proxy created on first use. Each frame it resolves its size, configures the
 * back buffer, places the layer, sets the lens aspect, collects entities, advances their animators
 * and renders. render and renderToBitmapData add presenting and clear the collector afterwards.
 * The screen-space helpers turn pixels into the camera's normalised coordinates, flipping y, and
 * set the aspect themselves so they also work between frames.
 */
#include "kit3d/containers/View3D.hpp"

#include <chrono>
#include <functional>

#include "kit/display/BitmapData.hpp"
#include "kit/display/Stage.hpp"
#include "kit3d/animators/AnimatorBase.hpp"
#include "kit3d/core/managers/Mouse3DManager.hpp"
#include "kit3d/core/managers/Stage3DProxy.hpp"
#include "kit3d/core/pick/Picking.hpp"
#include "kit3d/core/render/RendererBase.hpp"
#include "kit3d/core/traverse/EntityCollector.hpp"
#include "kit3d/entities/Mesh.hpp"
#include "kit3d/textures/Textures.hpp"
#include "runtime/core/ClassBuilder.hpp"
#include "runtime/core/Error.hpp"

namespace away3d {

// Null arguments get new defaults, so the scene, camera and renderer are never null; a null
// profile string becomes "baseline".
View3D::View3D(Scene3D* scene, Camera3D* camera, RendererBase* renderer, bool software, const rt::String& prof,
               int index)
    : Sprite("View3D"),
      forceSoftware(software),
      profile(prof.isNull() ? rt::String("baseline") : prof),
      contextIndex(index),
      scene_(scene ? rt::Ref<Scene3D>(scene) : rt::make<Scene3D>()),
      camera_(camera ? rt::Ref<Camera3D>(camera) : rt::make<Camera3D>()),
      renderer_(renderer ? rt::Ref<RendererBase>(renderer) : rt::make<DefaultRenderer>()),
      mousePicker_(rt::make<RaycastPicker>(false)),
      mouse_(rt::make<Mouse3DManager>()),
      touch_(rt::make<Touch3DManager>()),
      collector_(rt::make<EntityCollector>()) {}

void View3D::listen() {
    // Not in the constructor: adding listeners may hold and drop references to the view.
    if (listening_ || disposed_) return;
    listening_ = true;
    mouse_->enableMouseListeners(this);
    touch_->enableTouchListeners(this);
}

View3D::~View3D() = default;

void View3D::set_scene(Scene3D* s) {
    // Each of these setters ignores null and keeps the current object.
    if (s) scene_ = rt::Ref<Scene3D>(s);
}
void View3D::set_camera(Camera3D* c) {
    if (c) camera_ = rt::Ref<Camera3D>(c);
}
void View3D::set_renderer(RendererBase* r) {
    if (r) renderer_ = rt::Ref<RendererBase>(r);
}
void View3D::set_mousePicker(RaycastPicker* p) {
    if (p) mousePicker_ = rt::Ref<RaycastPicker>(p);
}
rt::Ref<Texture2DBase> View3D::get_background() const { return renderer_->background; }
// The background lives on the renderer, so after the renderer is replaced, the new renderer's own
// background is used.
void View3D::set_background(Texture2DBase* t) { renderer_->background = rt::Ref<Texture2DBase>(t); }

int View3D::drawWidth() {
    // An explicit width wins, then the stage width. Without either the result is 0, which makes
    // drawFrame draw nothing.
    if (width_ > 0) return int(width_);
    if (auto s = get_stage()) return int(s->get_stageWidth());
    return 0;
}

int View3D::drawHeight() {
    if (height_ > 0) return int(height_);
    if (auto s = get_stage()) return int(s->get_stageHeight());
    return 0;
}

Stage3DProxy& View3D::proxy() {
    if (!proxy_) {
        nme::Stage3D* layer = nullptr;
        if (auto s = get_stage(); s && s->stage3Ds) {
            // A negative contextIndex selects layer 0, while the proxy still receives the index as
            // given.
            const int index = contextIndex >= 0 ? contextIndex : 0;
            layer = s->stage3Ds->get(index).as<nme::Stage3D>();
        }
        proxy_ = rt::make<Stage3DProxy>(layer, contextIndex, profile);
    }
    return *proxy_;
}

rt::Ref<Stage3DProxy> View3D::get_stage3DProxy() {
    // After dispose the existing proxy is returned, possibly null, and no new one is created.
    if (disposed_) return proxy_;
    return rt::Ref<Stage3DProxy>(&proxy());
}

void View3D::set_stage3DProxy(Stage3DProxy* p) {
    if (p) proxy_ = rt::Ref<Stage3DProxy>(p);
}

void View3D::drawFrame() {
    if (disposed_) rt::throwError("View3D: the view is disposed");
    listen();
    const int w = drawWidth(), h = drawHeight();
    if (w <= 0 || h <= 0) return;
    const double now =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
    // Milliseconds on a steady clock; the first frame gets a delta of 0 because lastFrame_ starts
    // negative.
    deltaTime_ = lastFrame_ < 0 ? 0 : now - lastFrame_;
    lastFrame_ = now;

    Stage3DProxy& layer = proxy();
    nme::Context3D& context = layer.context();
    // With a shared context the back buffer is left as whoever shares it has configured it.
    if (!shareContext) layer.configureBackBuffer(w, h, antiAlias);
    // The layer shows where the view stands on the stage.
    if (get_stage()) {
        // The view's origin on the stage, through every parent's transform.
        const nme::geom::Vec2 p = concatenatedMatrix().map(0, 0);
        layer.set_x(p.x), layer.set_y(p.y);
    }
    // Recomputed each frame from the drawing size, so resizing the view changes the aspect without
    // the caller doing anything.
    camera_->lens().aspectRatio = double(w) / double(h);
    collector_->collect(*scene_, *camera_);
    // Animators of meshes in both the opaque and the blended lists advance by the same frame
    // delta.
    for (const RenderItem& item : collector_->opaque)
        if (auto* a = item.mesh->animator.as<AnimatorBase>()) a->advance(deltaTime_);
    for (const RenderItem& item : collector_->blended)
        if (auto* a = item.mesh->animator.as<AnimatorBase>()) a->advance(deltaTime_);
    facesCount_ = collector_->get_numTriangles();
    renderer_->render(context, *collector_, backgroundColor, backgroundAlpha, w, h);
    if (forceMouseMove || mouse_->forceMouseMove) mouse_->updateCollider(this);
}

void View3D::render() {
    drawFrame();
    // Presenting only happens when the view owns its context and the drawing size is positive. The
    // collector is cleared in either case.
    if (!shareContext && drawWidth() > 0 && drawHeight() > 0) proxy().present();
    collector_->clear();
}

void View3D::renderToBitmapData(nme::BitmapData* destination) {
    if (!destination) rt::throwError("View3D.renderToBitmapData: destination is null");
    drawFrame();
    if (drawWidth() <= 0 || drawHeight() <= 0) return;
    // The frame is read back before present.
    proxy().context().drawToBitmapData(destination);
    if (!shareContext) proxy().present();
    collector_->clear();
}

void View3D::screenRay(double x, double y, geom::Vec3* origin, geom::Vec3* direction) {
    // At least 1 each way avoids dividing by zero while the view has no size or stage.
    const double w = std::max(drawWidth(), 1), h = std::max(drawHeight(), 1);
    camera_->lens().aspectRatio = w / h;
    // With an 800 by 600 view, pixel (400, 0) becomes nx 0 and ny 1: the top centre.
    camera_->ray(x / w * 2 - 1, 1 - y / h * 2, origin, direction);
}

rt::Ref<nme::Vector3D> View3D::project(const nme::Vector3D* point) {
    if (!point) return nullptr;
    const double w = std::max(drawWidth(), 1), h = std::max(drawHeight(), 1);
    camera_->lens().aspectRatio = w / h;
    const geom::Vec3 n = camera_->projectPoint(point->vec());
    // Back to pixels, y down: n (0, 1) in an 800 by 600 view gives (400, 0). The third value is
    // camera depth.
    return rt::make<nme::Vector3D>((n.x + 1) / 2 * w, (1 - n.y) / 2 * h, n.z);
}

rt::Ref<nme::Vector3D> View3D::unproject(double sx, double sy, double sz) {
    const double w = std::max(drawWidth(), 1), h = std::max(drawHeight(), 1);
    camera_->lens().aspectRatio = w / h;
    // sz is the camera depth at which the point is placed.
    return rt::make<nme::Vector3D>(camera_->unprojectPoint(sx / w * 2 - 1, 1 - sy / h * 2, sz));
}

rt::Ref<nme::Vector3D> View3D::getRay(double sx, double sy, double sz) {
    geom::Vec3 o, d;
    screenRay(sx, sy, &o, &d);
    // Only the direction, scaled to length sz, is returned; the origin is dropped.
    return rt::make<nme::Vector3D>(d.x * sz, d.y * sz, d.z * sz);
}

geom::Box View3D::contentBounds() {
    geom::Box own{0, 0, double(drawWidth()), double(drawHeight())};
    geom::Box drawn = Sprite::contentBounds();
    // With no drawn sprite content, the bounds are just the drawing rectangle.
    if (drawn.isEmpty()) return own;
    const double l = std::min(own.left(), drawn.left()), t = std::min(own.top(), drawn.top());
    // The union of both boxes, given as left, top, width and height.
    return {l, t, std::max(own.right(), drawn.right()) - l, std::max(own.bottom(), drawn.bottom()) - t};
}

bool View3D::contentHitTest(double x, double y) {
    // Any point inside the drawing rectangle hits, even where the sprite itself draws nothing.
    return (x >= 0 && y >= 0 && x < drawWidth() && y < drawHeight()) || Sprite::contentHitTest(x, y);
}

void View3D::dispose() {
    if (disposed_) return;
    disposed_ = true;
    // Listeners are dropped first so that no input reaches the view while it is detached and its
    // proxy is disposed.
    mouse_->disableMouseListeners(this);
    touch_->disableTouchListeners(this);
    if (auto p = get_parent()) p->removeChild(this);
    if (proxy_) proxy_->dispose();
    collector_->clear();
}

RT_REGISTER(View3D, "away3d.containers.View3D", [](rt::ClassBuilder<View3D>& b) {
    b.extends<nme::Sprite>()
        .constructor<Scene3D*, Camera3D*, RendererBase*, bool, rt::String, int>(
            rt::defaults(rt::Dynamic(), rt::Dynamic(), rt::Dynamic(), false, "baseline", -1))
        .property<&View3D::get_scene, &View3D::set_scene>("scene")
        .property<&View3D::get_camera, &View3D::set_camera>("camera")
        .property<&View3D::get_renderer, &View3D::set_renderer>("renderer")
        .property<&View3D::get_viewWidth, &View3D::set_viewWidth>("width")
        .property<&View3D::get_viewHeight, &View3D::set_viewHeight>("height")
        .property<&View3D::get_background, &View3D::set_background>("background")
        .property<&View3D::get_mousePicker, &View3D::set_mousePicker>("mousePicker")
        .property<&View3D::get_mouse3DManager>("mouse3DManager")
        .property<&View3D::get_touch3DManager>("touch3DManager")
        .property<&View3D::get_stage3DProxy, &View3D::set_stage3DProxy>("stage3DProxy")
        .property<&View3D::get_entityCollector>("entityCollector")
        .property<&View3D::get_renderedFacesCount>("renderedFacesCount")
        .property<&View3D::get_deltaTime>("deltaTime")
        .property<&View3D::get_disposed>("disposed")
        .field<&View3D::antiAlias>("antiAlias")
        .field<&View3D::backgroundColor>("backgroundColor")
        .field<&View3D::backgroundAlpha>("backgroundAlpha")
        .field<&View3D::shareContext>("shareContext")
        .field<&View3D::layeredView>("layeredView")
        .field<&View3D::forceMouseMove>("forceMouseMove")
        .field<&View3D::profile>("profile", false)
        .field<&View3D::contextIndex>("contextIndex", false)
        .method<&View3D::render>("render")
        .method<&View3D::renderToBitmapData>("renderToBitmapData(destination)")
        .method<&View3D::project>("project(point)")
        .method<&View3D::unproject>("unproject(screenX, screenY, screenZ)")
        .method<&View3D::getRay>("getRay(screenX, screenY, screenZ)")
        .method<&View3D::dispose>("dispose");
});

}  // namespace away3d
