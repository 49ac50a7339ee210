// Fills the stage's two GPU-layer slots when the layer loads: requesting a context makes one
// on the renderer's OpenGL context (the offscreen one when no renderer runs yet), and the
// renderer shows each layer's presented picture. The context is there as soon as the request
// returns, but "context3DCreate" (or the error) comes from the main thread's next poll, so a
// listener added just after the request still hears it.
#include "kit/display/Stage3D.hpp"
#include "kit/display3D/Context3D.hpp"
#include "kit/events/ErrorEvent.hpp"
#include "kit/render/OffscreenContext.hpp"
#include "kit/render/Renderer.hpp"
#include "runtime/thread/MainThread.hpp"

namespace nme {

namespace {

bool haveGl(std::string& error) {
    // A running renderer's context is current on this thread; it may not be an EGL one.
    if (Renderer::current() || OffscreenContext::shared()) return true;
    error = "no OpenGL ES context can be made";
    return false;
}

void later(Stage3D& layer, rt::Ref<Event> event) {
    rt::Ref<Stage3D> self(&layer);
    rt::MainThread::post([self, event] { self->dispatchEvent(event); });
}

void requestContext(Stage3D& layer, const rt::String&, const rt::Dynamic& profile) {
    auto* existing = layer.context3D.as<Context3D>();
    if (!existing || existing->disposed()) {
        std::string error;
        if (!haveGl(error)) {
            later(layer,
                  rt::make<ErrorEvent>(rt::String("error"), false, false, rt::String("Stage3D: " + error), 3702));
            return;
        }
        auto context = rt::make<Context3D>();
        if (profile.isString() && !profile.rawString().empty()) context->profile = profile.rawString();
        layer.context3D = rt::Dynamic(context);
    }
    later(layer, rt::make<Event>(rt::String("context3DCreate")));
}

Renderer::LayerImage layerOf(Stage3D& layer) {
    auto* context = layer.context3D.as<Context3D>();
    return context ? context->layerImage() : Renderer::LayerImage{};
}

[[maybe_unused]] const bool installed = [] {
    Stage3D::requestSlot() = requestContext;
    Renderer::stage3DLayerSlot() = layerOf;
    return true;
}();

}  // namespace

}  // namespace nme
