/*
 * Clears a Stage3DProxy's GPU layer to the proxy's colour and draws the texture across it, with
 * nothing else in the frame. render does this by handing the texture to a DefaultRenderer as its
 * background and rendering an empty EntityCollector. RT_REGISTER exposes the constructor, both
 * fields, render and dispose to the runtime.
 */
#include "kit3d/core/render/BackgroundImageRenderer.hpp"

#include "kit3d/core/render/RendererBase.hpp"
#include "kit3d/textures/Textures.hpp"
#include "runtime/core/ClassBuilder.hpp"

namespace away3d {

BackgroundImageRenderer::BackgroundImageRenderer(Stage3DProxy* proxy) : stage3DProxy(proxy) {}
BackgroundImageRenderer::~BackgroundImageRenderer() = default;

void BackgroundImageRenderer::render() {
    // Without a proxy or a texture nothing is drawn and the layer is not cleared.
    if (!stage3DProxy || !texture) return;
    // A new renderer is made on each call, so programs compiled in one call are not kept for the
    // next.
    auto renderer = rt::make<DefaultRenderer>();
    renderer->background = texture;
    auto empty = rt::make<EntityCollector>();
    // Alpha 1 clears to an opaque proxy colour, which the background quad then covers.
    renderer->render(stage3DProxy->context(), *empty, stage3DProxy->color, 1, stage3DProxy->get_width(),
                     stage3DProxy->get_height());
}

RT_REGISTER(BackgroundImageRenderer, "away3d.core.render.BackgroundImageRenderer",
            [](rt::ClassBuilder<BackgroundImageRenderer>& b) {
                b.constructor<Stage3DProxy*>("proxy")
                    .field<&BackgroundImageRenderer::stage3DProxy>("stage3DProxy", rt::nullable)
                    .field<&BackgroundImageRenderer::texture>("texture", rt::nullable)
                    .method<&BackgroundImageRenderer::render>("render")
                    .method<&BackgroundImageRenderer::dispose>("dispose");
            });

}  // namespace away3d
