/*
 * Wraps one GPU layer and its context for a view. The constructor adopts a given layer or makes
 * one of its own, remembering which. context requests a context with the stored profile whenever
 * the current one is missing or disposed, and clear and present go through it. configureBackBuffer
 * skips the context call when nothing has changed, and dispose tears down only a layer the proxy
 * made itself.
 */
#include "kit3d/core/managers/Stage3DProxy.hpp"

#include <algorithm>

#include "runtime/core/ClassBuilder.hpp"
#include "runtime/core/Error.hpp"

namespace away3d {

Stage3DProxy::Stage3DProxy(nme::Stage3D* stage3D, int index, rt::String profile)
    : stage3D_(stage3D ? rt::Ref<nme::Stage3D>(stage3D) : rt::make<nme::Stage3D>()),
      index_(index),
      profile_(std::move(profile)),
      ownLayer_(stage3D == nullptr) {}

nme::Context3D& Stage3DProxy::context() {
    auto* ctx = stage3D_->context3D.as<nme::Context3D>();
    // One request is tried per call; if the layer still has no live context the error is thrown.
    if (!ctx || ctx->disposed()) {
        stage3D_->requestContext3D(rt::String("auto"), rt::Dynamic(profile_));
        ctx = stage3D_->context3D.as<nme::Context3D>();
        if (!ctx || ctx->disposed()) rt::throwError("View3D: no GPU context is available");
    }
    return *ctx;
}

rt::Dynamic Stage3DProxy::get_context3D() const { return stage3D_->context3D; }

void Stage3DProxy::configureBackBuffer(int width, int height, int antiAlias) {
    nme::Context3D& ctx = context();
    // Sizes are clamped to at least 1, so a 0 by 0 view still gets a 1 by 1 buffer.
    width = std::max(width, 1), height = std::max(height, 1);
    // Reconfigures when the context object changed, for instance after it was recreated, when any
    // setting changed, or when the context's buffer size differs from what was asked.
    if (configuredFor_ == &ctx && width == width_ && height == height_ && antiAlias == antiAlias_ &&
        ctx.backBufferWidth() == width && ctx.backBufferHeight() == height)
        return;
    ctx.configureBackBuffer(width, height, antiAlias, true);
    width_ = width, height_ = height, antiAlias_ = antiAlias;
    configuredFor_ = &ctx;
}

void Stage3DProxy::clear() {
    // `color` is read as 0xRRGGBB; e.g. 0x3366ff clears to (0.2, 0.4, 1.0) with alpha 1, and bits
    // above the low 24 are ignored.
    context().clear(((color >> 16) & 0xff) / 255.0, ((color >> 8) & 0xff) / 255.0, (color & 0xff) / 255.0, 1);
}

void Stage3DProxy::present() { context().present(); }

void Stage3DProxy::dispose() {
    if (!ownLayer_) return;
    if (auto* ctx = stage3D_->context3D.as<nme::Context3D>()) ctx->dispose();
    stage3D_->context3D = rt::Dynamic();
    // Forgetting the configured context makes the next configureBackBuffer configure again.
    configuredFor_ = nullptr;
}

RT_REGISTER(Stage3DProxy, "away3d.core.managers.Stage3DProxy", [](rt::ClassBuilder<Stage3DProxy>& b) {
    b.extends<nme::EventDispatcher>()
        .property<&Stage3DProxy::get_context3D>("context3D")
        .property<&Stage3DProxy::get_stage3D>("stage3D")
        .property<&Stage3DProxy::get_stage3DIndex>("stage3DIndex")
        .property<&Stage3DProxy::get_width>("width")
        .property<&Stage3DProxy::get_height>("height")
        .property<&Stage3DProxy::get_antiAlias>("antiAlias")
        .property<&Stage3DProxy::get_x, &Stage3DProxy::set_x>("x")
        .property<&Stage3DProxy::get_y, &Stage3DProxy::set_y>("y")
        .field<&Stage3DProxy::color>("color")
        .method<&Stage3DProxy::configureBackBuffer>("configureBackBuffer(width, height, antiAlias)")
        .method<&Stage3DProxy::clear>("clear")
        .method<&Stage3DProxy::present>("present")
        .method<&Stage3DProxy::dispose>("dispose");
});

}  // namespace away3d
